# Checks that one header compiles on its own; run by `ulvane_header_check` (headers.cmake):
#   cmake -DCOMPILER=<c++> "-DFLAGS=<list>" -DSOURCE=<file that includes the header>
#         -DSTAMP=<stamp> -DPCH_HEADER=<path> "-DPCH_FLAGS=<list>" -P check_header.cmake
# Lists the files the header includes into <stamp>.d, for ninja; parses it with the precompiled
# third-party header PCH_HEADER where the header includes that one anyway (then compiling it first
# changes only the order, and any include the header lacks still fails), and without otherwise.
foreach(var IN ITEMS COMPILER FLAGS SOURCE STAMP PCH_HEADER)
  if(NOT ${var})
    message(FATAL_ERROR "pass -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${COMPILER} ${FLAGS} -M -MT ${STAMP} -MF ${STAMP}.d ${SOURCE} RESULT_VARIABLE failed)
if(NOT failed)
  file(READ ${STAMP}.d includes)
  string(FIND "${includes}" "${PCH_HEADER}" at)
  set(pch "")
  if(at GREATER -1)
    set(pch ${PCH_FLAGS})
  endif()
  execute_process(COMMAND ${COMPILER} ${FLAGS} ${pch} -fsyntax-only ${SOURCE} RESULT_VARIABLE failed)
endif()
if(failed)
  file(STRINGS ${SOURCE} header LIMIT_COUNT 1)
  message(FATAL_ERROR "does not compile on its own: ${header}")
endif()
