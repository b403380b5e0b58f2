# Finds libdeflate (Debian libdeflate-dev), whose release here ships no CMake package of its own:
# sets Libdeflate_INCLUDE_DIR, Libdeflate_LIBRARY, Libdeflate_VERSION and the imported target
# Libdeflate::Libdeflate. Used by the build and installed beside ulvaneConfig.cmake for its users.
find_path(Libdeflate_INCLUDE_DIR libdeflate.h)
find_library(Libdeflate_LIBRARY deflate)
set(Libdeflate_VERSION "")
if(Libdeflate_INCLUDE_DIR)
  file(STRINGS ${Libdeflate_INCLUDE_DIR}/libdeflate.h _libdeflate_version_line
       REGEX "^#define LIBDEFLATE_VERSION_STRING")
  string(REGEX MATCH "\"([0-9.]+)\"" _found "${_libdeflate_version_line}")
  set(Libdeflate_VERSION "${CMAKE_MATCH_1}")
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libdeflate REQUIRED_VARS Libdeflate_LIBRARY Libdeflate_INCLUDE_DIR
                                  VERSION_VAR Libdeflate_VERSION)
if(Libdeflate_FOUND AND NOT TARGET Libdeflate::Libdeflate)
  add_library(Libdeflate::Libdeflate UNKNOWN IMPORTED)
  set_target_properties(Libdeflate::Libdeflate PROPERTIES IMPORTED_LOCATION ${Libdeflate_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${Libdeflate_INCLUDE_DIR})
endif()
mark_as_advanced(Libdeflate_INCLUDE_DIR Libdeflate_LIBRARY)
