# What `cmake --install <build> [--prefix P]` puts under P: the headers, the shared library and the
# static archive, the CMake package `ulvane` (target ulvane::ulvane), ulvane.pc, and the Python
# package where the modules are built. Nothing of the tests, benchmarks, examples or fuzz targets.
include(CMakePackageConfigHelpers)

# Every header of the library: each is part of the interface some other one includes (pch.h, the
# library's own precompiled header, is not).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/ulvane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT devel
        FILES_MATCHING PATTERN "*.h" PATTERN "pch.h" EXCLUDE)

install(TARGETS ulvane ulvane_shared EXPORT ulvaneTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
set(_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ulvane)
install(EXPORT ulvaneTargets NAMESPACE ulvane:: DESTINATION ${_cmake_dir} COMPONENT devel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ulvaneConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/ulvaneConfig.cmake INSTALL_DESTINATION ${_cmake_dir})
# The ABI of a 0.x release is that release's alone.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ulvaneConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/ulvaneConfig.cmake ${PROJECT_BINARY_DIR}/package/ulvaneConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/ulvaneLinkChoice.cmake ${PROJECT_SOURCE_DIR}/cmake/FindSLEEF.cmake
              ${PROJECT_SOURCE_DIR}/cmake/FindLibdeflate.cmake
        DESTINATION ${_cmake_dir} COMPONENT devel)

# pkg-config: the prefix found from the file's own place, so that `--prefix` at install time holds.
file(RELATIVE_PATH _pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" _pc_to_prefix "${_pc_to_prefix}")
# Two packages, as the CMake package has two targets: `ulvane`, the shared library, and
# `ulvane-static`, the archive, for `pkg-config --static --libs ulvane-static`. The classes register
# themselves from a file nothing else names (ulvaneLinkChoice.cmake), so an archive is linked whole:
# in `ulvane-static` by its path, as a -l of its name would take the shared library where both are
# installed; in `ulvane` around the -l, for a link that takes archives only (whole-archive does
# nothing to a shared library).
set(_pc_name ulvane)
set(_pc_kind "")
set(_pc_libs "-L\${libdir} -Wl,--whole-archive -lulvane -Wl,--no-whole-archive")
configure_file(${PROJECT_SOURCE_DIR}/cmake/ulvane.pc.in ${PROJECT_BINARY_DIR}/package/ulvane.pc @ONLY)
set(_pc_name ulvane-static)
set(_pc_kind " (the static archive)")
set(_pc_libs "-Wl,--whole-archive \${libdir}/libulvane.a -Wl,--no-whole-archive")
configure_file(${PROJECT_SOURCE_DIR}/cmake/ulvane.pc.in ${PROJECT_BINARY_DIR}/package/ulvane-static.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/ulvane.pc ${PROJECT_BINARY_DIR}/package/ulvane-static.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

if(ULVANE_BUILD_PYTHON)
  # The modules install themselves (ulvane_add_python_module); here the shared library they load,
  # beside them as in the build tree, and the packages' __init__.py.
  install(TARGETS ulvane_shared LIBRARY DESTINATION ${ULVANE_INSTALL_PYTHONDIR}/ulvane COMPONENT python NAMELINK_SKIP)
  install(DIRECTORY ${ULVANE_PYTHON_TREE}/ DESTINATION ${ULVANE_INSTALL_PYTHONDIR} COMPONENT python
          FILES_MATCHING PATTERN "__init__.py" PATTERN "__pycache__" EXCLUDE)
endif()
