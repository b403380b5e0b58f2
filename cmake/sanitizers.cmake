# One switch for the whole tree, so the library, tests and modules agree on the runtime.
if(ULVANE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ULVANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ULVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ULVANE_SANITIZE must be empty, 'address' or 'thread', not '${ULVANE_SANITIZE}'")
endif()
if(NOT ULVANE_SANITIZE STREQUAL "")
  # Sanitizer runtimes do not mix with an interpreter that was not built with them.
  set(ULVANE_BUILD_PYTHON OFF CACHE BOOL "" FORCE)
endif()
