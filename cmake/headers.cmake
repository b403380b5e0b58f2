# `ulvane_header_check` parses every header of ulvane/ (and of src/ where the extension modules are
# built) on its own, without the library's precompiled header, so a header that relies on
# another's includes is caught. Syntax only: no code is generated, and a header is parsed again only when
# it or something it includes changes. tools/test builds it.
file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ulvane/*.h)
list(FILTER _headers EXCLUDE REGEX "/pch\\.h$")
# With them the registration files, each on its own as a build without unity batches compiles it:
# registering a class instantiates its constructors, destructor and archive code, which need every
# type they destroy or copy complete, and a unity batch can hold a definition the file's own
# includes lack. The parse instantiates them as a compile does.
file(GLOB_RECURSE _registration_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ulvane/*_registration.cpp)
list(APPEND _headers ${_registration_sources})
set(_system_dirs ${Boost_INCLUDE_DIRS} ${CEREAL_INCLUDE_DIR} ${SLEEF_INCLUDE_DIR})
set(_header_flags -std=c++20 ${ULVANE_WARNING_FLAGS} -I${PROJECT_SOURCE_DIR})
if(ULVANE_BUILD_PYTHON)
  file(GLOB_RECURSE _module_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h)
  list(APPEND _headers ${_module_headers})
  list(APPEND _header_flags -I${PROJECT_SOURCE_DIR}/src)
  list(APPEND _system_dirs ${Python3_INCLUDE_DIRS})
endif()
# The compiler's own directories stay out: naming them again breaks its #include_next chain.
# FindPython3 gives its directory with a trailing slash from the second configure on; without
# it, the flags stay the same and no header is checked again for nothing.
list(TRANSFORM _system_dirs REPLACE "/+$" "")
list(REMOVE_DUPLICATES _system_dirs)
list(REMOVE_ITEM _system_dirs ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
foreach(dir IN LISTS _system_dirs)
  list(APPEND _header_flags -isystem ${dir})
endforeach()

# Checked with clang where it is there, whatever compiles the tree: clang reads of a precompiled
# header only the declarations a file uses, GCC loads all of it for every file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ULVANE_HEADER_CHECK_CXX ${CMAKE_CXX_COMPILER})
else()
  find_program(ULVANE_HEADER_CHECK_CXX NAMES clang++ ${CMAKE_CXX_COMPILER} DOC "Compiler of ulvane_header_check")
endif()

# What most headers cost to parse is a few headers they include: the entity and functor bases.
# Each is precompiled once; check_header.cmake parses a header with the first of them, in this
# order, that it includes anyway.
set(_pch_includes ulvane/core/functor/functor_t.h ulvane/core/entities/abc_constraint_i.h
                  ulvane/core/entities/abc_parameter_i.h)
execute_process(COMMAND ${ULVANE_HEADER_CHECK_CXX} --version OUTPUT_VARIABLE _checker_version)
if(_checker_version MATCHES "clang")
  # Templates the precompiled header uses are instantiated in it, not again in every parse.
  set(_pch_build_flags -fpch-instantiate-templates)
  set(_pch_flags -include-pch @PCH@)
else()
  set(_pch_build_flags "")
  set(_pch_flags -include @PCH@ -Winvalid-pch)
endif()
set(_pch_files "")
set(_pch_uses "")
foreach(include IN LISTS _pch_includes)
  string(MAKE_C_IDENTIFIER ${include} name)
  set(header ${PROJECT_BINARY_DIR}/header_check/pch/${name}.h)
  file(CONFIGURE OUTPUT ${header} CONTENT "#include <${include}>\n")
  if(_checker_version MATCHES "clang")
    set(pch ${header}.pch)
    list(APPEND _pch_uses ${pch})  # given to -include-pch
  else()
    set(pch ${header}.gch)  # found by GCC beside the header it precompiles
    list(APPEND _pch_uses ${header})  # given to -include
  endif()
  add_custom_command(OUTPUT ${pch}
                     COMMAND ${ULVANE_HEADER_CHECK_CXX} ${_header_flags} ${_pch_build_flags} -x c++-header -MD -MF ${pch}.d
                             -MT ${pch} ${header} -o ${pch}
                     DEPENDS ${header} DEPFILE ${pch}.d COMMENT "Precompiling ${include} for the header check"
                     VERBATIM)
  list(APPEND _pch_files ${pch})
endforeach()
# Built before any check; a check depends on the one it used through its list of included files.
add_custom_target(ulvane_header_check_pchs DEPENDS ${_pch_files})

set(_stamps "")
foreach(header IN LISTS _headers)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
  # The header included from a file of its own (as the main file it would warn on `#pragma once`).
  set(src ${PROJECT_BINARY_DIR}/header_check/${rel}.cpp)
  set(stamp ${PROJECT_BINARY_DIR}/header_check/${rel}.checked)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "#include \"${header}\"\n")
  endif()
  # The lanes of one instruction set are parsed for that set, as the files that include them compile.
  set(flags ${_header_flags})
  if(rel MATCHES "_avx512\\.h$")
    list(APPEND flags -mavx512f)
  elseif(rel MATCHES "_avx2\\.h$")
    list(APPEND flags -mavx2 -mfma)
  endif()
  add_custom_command(OUTPUT ${stamp}
                     COMMAND ${CMAKE_COMMAND} -DCOMPILER=${ULVANE_HEADER_CHECK_CXX} "-DFLAGS=${flags}"
                             -DSOURCE=${src} -DSTAMP=${stamp} "-DPCH_INCLUDES=${_pch_includes}"
                             "-DPCH_USES=${_pch_uses}" "-DPCH_FILES=${_pch_files}" "-DPCH_FLAGS=${_pch_flags}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/check_header.cmake
                     COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS ${src} ulvane_header_check_pchs ${PROJECT_SOURCE_DIR}/cmake/check_header.cmake DEPFILE ${stamp}.d
                     COMMENT "Checking ${rel} on its own" VERBATIM)
  list(APPEND _stamps ${stamp})
endforeach()
add_custom_target(ulvane_header_check DEPENDS ${_stamps})
