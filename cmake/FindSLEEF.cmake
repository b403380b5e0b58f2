# Finds SLEEF's vectorised elementary functions (Debian libsleef-dev), which ships no CMake
# package of its own: sets SLEEF_INCLUDE_DIR, SLEEF_LIBRARY, SLEEF_VERSION and the imported target
# SLEEF::SLEEF. Used by the build and installed beside ulvaneConfig.cmake for its users.
find_path(SLEEF_INCLUDE_DIR sleef.h)
find_library(SLEEF_LIBRARY sleef)
set(SLEEF_VERSION "")
if(SLEEF_INCLUDE_DIR)
  file(STRINGS ${SLEEF_INCLUDE_DIR}/sleef.h _sleef_version_lines REGEX "^#define SLEEF_VERSION_")
  foreach(part MAJOR MINOR PATCHLEVEL)
    string(REGEX MATCH "#define SLEEF_VERSION_${part} +([0-9]+)" _found "${_sleef_version_lines}")
    list(APPEND SLEEF_VERSION "${CMAKE_MATCH_1}")
  endforeach()
  list(JOIN SLEEF_VERSION . SLEEF_VERSION)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(SLEEF REQUIRED_VARS SLEEF_LIBRARY SLEEF_INCLUDE_DIR VERSION_VAR SLEEF_VERSION
                                  REASON_FAILURE_MESSAGE "${SLEEF_REASON_FAILURE_MESSAGE}")
if(SLEEF_FOUND AND NOT TARGET SLEEF::SLEEF)
  add_library(SLEEF::SLEEF UNKNOWN IMPORTED)
  set_target_properties(SLEEF::SLEEF PROPERTIES IMPORTED_LOCATION ${SLEEF_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${SLEEF_INCLUDE_DIR})
endif()
mark_as_advanced(SLEEF_INCLUDE_DIR SLEEF_LIBRARY)
