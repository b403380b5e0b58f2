# ulvane::ulvane, the one target a user links whether ulvane came by find_package or by
# add_subdirectory: the shared library, or with ulvane_USE_STATIC_LIBS the static archive.
#
# The classes register themselves from a static initialiser in a file that nothing else in the
# library names (the registry's start-up table), so a linker that takes from an archive only the
# members a program refers to would leave every registration out: the archive is linked whole.
# CMake's own WHOLE_ARCHIVE feature says so for each linker, and a program pays next to nothing
# for it: the start-up table names every class anyway. A shared library is loaded whole and runs
# its initialisers as it is.
#
# Included with ULVANE_SHARED_TARGET and ULVANE_STATIC_TARGET naming the two libraries.
if(NOT TARGET ulvane::ulvane)
  if(ulvane_USE_STATIC_LIBS)
    set(_ulvane_linked "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ULVANE_STATIC_TARGET}>")
  else()
    set(_ulvane_linked ${ULVANE_SHARED_TARGET})
  endif()
  if(TARGET ${ULVANE_SHARED_TARGET} AND NOT ULVANE_SHARED_TARGET MATCHES "::")
    # The build tree (add_subdirectory): an alias of a target of this project.
    add_library(ulvane_linked INTERFACE)
    target_link_libraries(ulvane_linked INTERFACE ${_ulvane_linked})
    add_library(ulvane::ulvane ALIAS ulvane_linked)
  else()
    add_library(ulvane::ulvane INTERFACE IMPORTED)
    set_target_properties(ulvane::ulvane PROPERTIES INTERFACE_LINK_LIBRARIES "${_ulvane_linked}")
  endif()
  unset(_ulvane_linked)
endif()
