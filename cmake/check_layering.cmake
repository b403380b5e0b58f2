# The floors of the library, lowest first: ulvane/math, ulvane/core, then ulvane/scattering, then
# ulvane/registry, which holds the whole-library tables; inside ulvane/core, its folders in the
# order below. A file may include its own floor and those below it, never one above. Run as
# `cmake -DROOT=<source dir> -P check_layering.cmake`; fails listing every include that points
# upwards.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source dir>")
endif()

set(_top_floors ulvane/math ulvane/core ulvane/scattering ulvane/registry)
set(_core_floors serialization entities functor integration derivative data model optimizer)

# Each rule: a floor's directory, then the directories above it that it must not include.
set(_rules "")
function(add_floors prefix)
  set(floors ${ARGN})
  list(TRANSFORM floors PREPEND "${prefix}")
  while(floors)
    list(POP_FRONT floors floor)
    if(floors)
      list(JOIN floors "|" above)
      list(APPEND _rules "${floor}|${above}")
    endif()
  endwhile()
  set(_rules ${_rules} PARENT_SCOPE)
endfunction()
add_floors("" ${_top_floors})
add_floors("ulvane/core/" ${_core_floors})

set(_violations "")
foreach(rule IN LISTS _rules)
  string(REPLACE "|" ";" rule "${rule}")
  list(POP_FRONT rule layer)
  list(JOIN rule "|" above)
  file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/${layer}/*)
  foreach(file IN LISTS _files)
    file(STRINGS ${ROOT}/${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${above})/")
    foreach(line IN LISTS _lines)
      string(STRIP "${line}" line)
      string(APPEND _violations "\n  ${file}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(_violations)
  message(FATAL_ERROR "includes that point from a floor to one above it:${_violations}")
endif()
