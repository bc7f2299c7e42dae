# Copies the files matching PATTERNS ('|'-separated globs under FROM) into DEST, emptied first:
# the baked half of a fuzz target's seed corpus.
#   cmake -DDEST=<folder> -DFROM=<folder> "-DPATTERNS=config/*.yaml|shaders/*.glsl" -P collect_corpus.cmake
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
string(REPLACE "|" ";" patterns "${PATTERNS}")
foreach(pattern IN LISTS patterns)
  file(GLOB files "${FROM}/${pattern}")
  foreach(file IN LISTS files)
    file(COPY "${file}" DESTINATION "${DEST}")
  endforeach()
endforeach()
