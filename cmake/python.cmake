# The one place that knows where CPython 3.13 lives. Override with -DULVANE_PYTHON=/path/to/python3.13.
set(_py_hints "")
foreach(root IN ITEMS "$ENV{PYENV_ROOT}" "$ENV{HOME}/.pyenv")
  if(root)
    file(GLOB _found "${root}/versions/3.13*/bin/python3.13")
    list(APPEND _py_hints ${_found})
  endif()
endforeach()
find_program(ULVANE_PYTHON NAMES ${_py_hints} python3.13 DOC "CPython 3.13 interpreter the extension modules are built for")
if(NOT ULVANE_PYTHON)
  message(FATAL_ERROR "CPython 3.13 not found; pass -DULVANE_PYTHON=/path/to/python3.13")
endif()
set(Python3_EXECUTABLE ${ULVANE_PYTHON})
set(_py_components Interpreter Development.Module)
if(ULVANE_FUZZ)
  list(APPEND _py_components Development.Embed)  # a fuzz target embeds the interpreter
endif()
find_package(Python3 3.13 EXACT REQUIRED COMPONENTS ${_py_components})

# Extension modules land in a package tree under the build directory, so
# PYTHONPATH=${ULVANE_PYTHON_TREE} imports them as `ulvane.<...>`.
set(ULVANE_PYTHON_TREE ${PROJECT_BINARY_DIR}/python)

# The shared library beside the package, found by the modules through their RPATH.
set_target_properties(ulvane_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ULVANE_PYTHON_TREE}/ulvane)
# The installed package keeps the build tree's layout, the shared library inside it, so that the
# modules' relative RPATH holds wherever the package is put.
set(ULVANE_INSTALL_PYTHONDIR ${CMAKE_INSTALL_LIBDIR}/python3.13/site-packages CACHE PATH
    "Where `cmake --install` puts the Python package (relative to the prefix, or absolute)")

# Every extension module, and through them the shared library: what `tools/run` builds.
add_custom_target(ulvane_python_modules)

# ulvane_add_python_module(<dotted.name> <sources...>)
function(ulvane_add_python_module dotted)
  string(REPLACE "." "_" target "pymod_${dotted}")
  string(REPLACE "." ";" parts ${dotted})
  list(POP_BACK parts leaf)
  set(dir ${ULVANE_PYTHON_TREE})
  foreach(part IN LISTS parts)
    set(dir ${dir}/${part})
    if(NOT EXISTS ${dir}/__init__.py)
      file(WRITE ${dir}/__init__.py "")
    endif()
  endforeach()
  Python3_add_library(${target} MODULE WITH_SOABI ${ARGN})
  file(RELATIVE_PATH to_lib ${dir} ${ULVANE_PYTHON_TREE}/ulvane)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${leaf} LIBRARY_OUTPUT_DIRECTORY ${dir}
                        BUILD_RPATH "$ORIGIN/${to_lib}" INSTALL_RPATH "$ORIGIN/${to_lib}"
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ULVANE_INSTALL)
    file(RELATIVE_PATH package_dir ${ULVANE_PYTHON_TREE} ${dir})
    install(TARGETS ${target} LIBRARY DESTINATION ${ULVANE_INSTALL_PYTHONDIR}/${package_dir} COMPONENT python)
  endif()
  # ulvane_python_support (src/CMakeLists.txt): the binding code every module shares.
  target_link_libraries(${target} PRIVATE ulvane_shared ulvane_python_support)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  add_dependencies(ulvane_python_modules ${target})
endfunction()
