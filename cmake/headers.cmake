# `ulvane_header_check` parses every header of ulvane/ (and of src/ where the extension modules are
# built) on its own, without the precompiled header, so a header that relies on another's
# includes is caught. Syntax only: no code is generated, and a header is parsed again only when
# it or something it includes changes. tools/test builds it.
file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ulvane/*.h)
list(FILTER _headers EXCLUDE REGEX "/pch\\.h$")
set(_system_dirs ${Boost_INCLUDE_DIRS} ${CEREAL_INCLUDE_DIR} ${SLEEF_INCLUDE_DIR})
set(_header_flags -std=c++20 -I${CMAKE_SOURCE_DIR})
if(ULVANE_BUILD_PYTHON)
  file(GLOB_RECURSE _module_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
  list(APPEND _headers ${_module_headers})
  list(APPEND _header_flags -I${CMAKE_SOURCE_DIR}/src)
  list(APPEND _system_dirs ${Python3_INCLUDE_DIRS})
endif()
# The compiler's own directories stay out: naming them again breaks its #include_next chain.
list(REMOVE_DUPLICATES _system_dirs)
list(REMOVE_ITEM _system_dirs ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
foreach(dir IN LISTS _system_dirs)
  list(APPEND _header_flags -isystem ${dir})
endforeach()

set(_stamps "")
foreach(header IN LISTS _headers)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
  # The header included from a file of its own (as the main file it would warn on `#pragma once`).
  set(src ${CMAKE_BINARY_DIR}/header_check/${rel}.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/header_check/${rel}.checked)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "#include \"${header}\"\n")
  endif()
  add_custom_command(OUTPUT ${stamp}
                     COMMAND ${CMAKE_CXX_COMPILER} ${_header_flags} -fsyntax-only -MD -MF ${stamp}.d -MT ${stamp}
                             ${src}
                     COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS ${src} DEPFILE ${stamp}.d COMMENT "Checking ${rel} on its own" VERBATIM)
  list(APPEND _stamps ${stamp})
endforeach()
add_custom_target(ulvane_header_check DEPENDS ${_stamps})
