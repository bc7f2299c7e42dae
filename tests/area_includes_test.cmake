# Runs area_includes.cmake on a small repository with known faults and passes when it reports those
# and nothing else:
#
#   cmake -DZUV_AREA_TEST=<area_includes.cmake> -DZUV_FIXTURE=<area_includes_fixture> -P area_includes_test.cmake
#
# The fixture has an area below game_src, a scene library and a records library that see only some
# folders (the records library does not link the scene one), and layers of game_src's headers; its
# files say which of their includes are faults.

execute_process(COMMAND ${CMAKE_COMMAND} -DZUV_SOURCE_DIR=${ZUV_FIXTURE} -P ${ZUV_AREA_TEST}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \t\n]+" " " output "${output}")

set(expected
  "src/low_src/low.h:3: low_src includes \"game_src/session/state.h\" of game_src, an area above it"
  "src/game_src/events/history.h:5: game_records (game_src/events/history.h, game_src/input) includes \"game_src/handlers/trick_record.h\", a header of game_src outside it"
  "src/game_src/events/history.h:7: game_records (game_src/events/history.h, game_src/input) includes \"game_src/scene/proxy.h\", a header of game_src outside it"
  "tests/game_src/scene/proxy_test.cpp:3: game_scene (game_src/scene) includes \"game_src/events/history.h\", a header of game_src outside it"
  "src/game_src/events/event_handler.h:6: a header of game_src/events (layer 1) includes \"game_src/session/state.h\" of game_src/session (layer 3), a layer above it"
  "src/game_src/player/step.h:5: a header of game_src/player (layer 2) includes \"game_src/session/state.h\" of game_src/session (layer 3), a layer above it"
  "src/game_src/session/state.h:5: a header of game_src/session (layer 3) includes \"game_src/saves/saves.h\", which is in no layer of game_src: above them all"
  "7 include(s) of a higher area or layer")

set(missing 0)
foreach(e IN LISTS expected)
  string(FIND "${output}" "${e}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "not reported: ${e}")
    math(EXPR missing "${missing} + 1")
  endif()
endforeach()
if(result EQUAL 0)
  message(SEND_ERROR "the area test passed a repository with faults")
endif()
if(missing GREATER 0 OR result EQUAL 0)
  message(FATAL_ERROR "area test output:\n${output}")
endif()
message(STATUS "area includes: the fixture's faults, and only those, are reported")
