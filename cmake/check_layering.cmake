# The floors of the library, lowest first: ulvane/math, ulvane/core, then ulvane/scattering, then
# ulvane/registry, which holds the whole-library tables; inside ulvane/core, its folders in the
# order below; inside ulvane/scattering, the folders each builds on, so that two that share no
# floor stay unordered. A file may include its own floor and those below it, never one above. Run
# as `cmake -DROOT=<source dir> -P check_layering.cmake`; fails listing every include that points
# upwards.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source dir>")
endif()
# A relative directory would match no file below it, and the check would pass on anything.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(_top_floors ulvane/math ulvane/core ulvane/scattering ulvane/registry)
set(_core_floors serialization entities functor integration derivative data model optimizer)
# Each entry: a folder, then the folders it builds on directly (what they build on is below it too).
set(_scattering_floors
    "mdb source"
    "material mdb"
    "geometry csg"
    "ff geometry"
    "shape ff"
    "potential shape material"
    "layer material roughness"
    "multilayer layer"
    "layerinfo multilayer"
    "profile layerinfo"
    "reflectivity layerinfo"
    "reftrans reflectivity")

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

# The same from entries "folder below...": above a folder stands every folder that builds on it,
# directly or through others.
function(add_floor_graph prefix)
  set(folders "")
  foreach(entry IN LISTS ARGN)
    string(REPLACE " " ";" entry "${entry}")
    list(POP_FRONT entry folder)
    list(APPEND folders ${folder} ${entry})
    foreach(below IN LISTS entry)
      list(APPEND _built_on_${below} ${folder})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(floor IN LISTS folders)
    set(above "")
    set(pending ${_built_on_${floor}})
    while(pending)
      list(POP_FRONT pending folder)
      list(FIND above ${folder} seen)
      if(seen EQUAL -1)
        list(APPEND above ${folder})
        list(APPEND pending ${_built_on_${folder}})
      endif()
    endwhile()
    if(above)
      list(TRANSFORM above PREPEND "${prefix}")
      list(JOIN above "|" above)
      list(APPEND _rules "${prefix}${floor}|${above}")
    endif()
  endforeach()
  set(_rules ${_rules} PARENT_SCOPE)
endfunction()

add_floors("" ${_top_floors})
add_floors("ulvane/core/" ${_core_floors})
add_floor_graph("ulvane/scattering/" ${_scattering_floors})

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
