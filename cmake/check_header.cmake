# Checks that one header compiles on its own; run by `ulvane_header_check` (headers.cmake):
#   cmake -DCOMPILER=<c++> "-DFLAGS=<list>" -DSOURCE=<file that includes the header> -DSTAMP=<stamp>
#         "-DPCH_INCLUDES=<list>" "-DPCH_USES=<list>" "-DPCH_FILES=<list>" "-DPCH_FLAGS=<list>"
#         -P check_header.cmake
# PCH_INCLUDES are headers precompiled into PCH_FILES, in order of preference. The header is parsed
# with the first one it includes anyway, other than itself (then compiling that first changes only
# the order, and any include the header lacks still fails), PCH_FLAGS with @PCH@ replaced by its
# item of PCH_USES; without any otherwise. What it includes is read from the include lines of the
# project's files, and checked against the compiler's list of the files it read, <stamp>.d, which
# ninja gets with the precompiled file added.
cmake_policy(VERSION 3.25)
foreach(var IN ITEMS COMPILER FLAGS SOURCE STAMP PCH_INCLUDES PCH_USES PCH_FILES PCH_FLAGS)
  if(NOT ${var})
    message(FATAL_ERROR "pass -D${var}=...")
  endif()
endforeach()

# The include names the project's files reach from SOURCE (the -I directories are the project's).
set(dirs "")
foreach(flag IN LISTS FLAGS)
  if(flag MATCHES "^-I(.+)")
    list(APPEND dirs ${CMAKE_MATCH_1})
  endif()
endforeach()
set(names "")
set(pending ${SOURCE})
set(seen "")
while(pending)
  list(POP_FRONT pending file)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" name "${line}")
    list(APPEND names ${name})
    foreach(dir IN ITEMS "" ${dirs})
      set(path ${name})
      if(dir)
        set(path ${dir}/${name})
      endif()
      if(IS_ABSOLUTE ${path} AND EXISTS ${path} AND NOT path IN_LIST seen)
        list(APPEND seen ${path})
        list(APPEND pending ${path})
        break()
      endif()
    endforeach()
  endforeach()
endwhile()

file(STRINGS ${SOURCE} header LIMIT_COUNT 1)
set(pch "")
foreach(include use file IN ZIP_LISTS PCH_INCLUDES PCH_USES PCH_FILES)
  string(FIND "${header}" "/${include}\"" itself)
  if(include IN_LIST names AND itself EQUAL -1)
    list(TRANSFORM PCH_FLAGS REPLACE "@PCH@" ${use} OUTPUT_VARIABLE pch)
    set(pch_include ${include})
    set(pch_file ${file})
    break()
  endif()
endforeach()

function(parse)
  execute_process(COMMAND ${COMPILER} ${FLAGS} ${ARGN} -fsyntax-only -MD -MF ${STAMP}.d -MT ${STAMP} ${SOURCE}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "does not compile cleanly on its own: ${header}")
  endif()
endfunction()
parse(${pch})
if(pch)
  file(READ ${STAMP}.d includes)
  string(FIND "${includes}" "/${pch_include}" at)
  if(at EQUAL -1)
    parse()  # included only under a condition the parse did not meet
  else()
    string(STRIP "${includes}" includes)
    file(WRITE ${STAMP}.d "${includes} \\\n  ${pch_file}\n")
  endif()
endif()
