# The include check against the real tree (no fault) and against a small fixture tree whose wrong
# includes it must name exactly, no more and no fewer:
#   cmake -DSOURCE_DIR=DIR -P run_check.cmake
cmake_minimum_required(VERSION 3.22)
set(check ${SOURCE_DIR}/cmake/CheckIncludes.cmake)
set(here ${SOURCE_DIR}/tests/layers)

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SOURCE_DIR} -P ${check}
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the source tree has includes that cross the layers:\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${here}/fixture -P ${check}
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed the fixture's wrong includes")
endif()
string(REGEX MATCHALL "[^\n]* includes [^\n]*" found "${err}")
list(TRANSFORM found STRIP)
file(STRINGS ${here}/fixture.expected wanted)
list(SORT found)
list(SORT wanted)
if(NOT found STREQUAL wanted)
  string(REPLACE ";" "\n" found "${found}")
  string(REPLACE ";" "\n" wanted "${wanted}")
  message(FATAL_ERROR "the check reported:\n${found}\nwanted:\n${wanted}")
endif()
