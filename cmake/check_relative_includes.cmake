# Fails when a source under SRC includes a header by a path that climbs out
# of its folder ("../"): such an include resolves against the source tree,
# not the layer's include root, and so could reach a layer above unseen.
file(GLOB_RECURSE sources "${SRC}/*.cpp" "${SRC}/*.h")
set(found)
foreach(f IN LISTS sources)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
  foreach(l IN LISTS lines)
    file(RELATIVE_PATH rel "${SRC}" "${f}")
    list(APPEND found "${rel}: ${l}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "includes that climb out of their folder:\n  ${text}")
endif()
