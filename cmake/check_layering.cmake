# The layers of the library, lowest first: ulvane/core, then ulvane/scattering, then
# ulvane/registry, which holds the whole-library tables. A file may include its own layer and
# those below it, never one above. Run as `cmake -DROOT=<source dir> -P check_layering.cmake`;
# fails listing every include that points upwards.
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source dir>")
endif()

# Each rule: a layer directory, then the directories above it that it must not include.
set(_rules
  "ulvane/core|ulvane/scattering|ulvane/registry"
  "ulvane/scattering|ulvane/registry")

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
  message(FATAL_ERROR "includes that point from a layer to one above it:${_violations}")
endif()
