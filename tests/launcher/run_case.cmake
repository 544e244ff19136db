# Runs one launcher script test: cmake -DVELUMINE=... -DWORK=DIR -P run_case.cmake, and either
#   -DSCRIPT=FILE -DEXPECT=FILE   the script plays the game and must exit 0 and print exactly
#                                 EXPECT on stdout, where @SOURCE@ stands for -DSOURCE_DIR (the
#                                 content root), @BUILD@ for the build folder and @WORK@ for
#                                 -DWORK. Lines in the script: "#! demo" plays the demo
#                                 scene instead (cases about the launcher itself); "#! file NAME"
#                                 wants NAME written as a PNG (relative to the run's folder);
#                                 "#! java" runs with the Java side live.
#   -DBAD_ROW=ROW                 a row of bad_lines.txt, "LINES ==> WHY" (LINES split by " | "),
#                                 runs on the demo between a `set` before and a `set` after:
#                                 status 2, exactly "error: line K: WHY" on stderr for the last of
#                                 LINES, nothing on stdout, the first `set` kept and the second
#                                 never run.
cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(run ${VELUMINE} --headless --no-java --data ${WORK}/data)

function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

if(DEFINED SCRIPT)
  file(STRINGS ${SCRIPT} java_live REGEX "^#! java$")
  if(java_live)
    list(REMOVE_ITEM run --no-java)
  endif()
  file(STRINGS ${SCRIPT} demo REGEX "^#! demo$")
  if(demo)
    list(APPEND run --demo)
  endif()
  execute_process(COMMAND ${run} --script ${SCRIPT} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  file(READ ${EXPECT} want)
  get_filename_component(build_dir ${VELUMINE} DIRECTORY)
  get_filename_component(build_dir ${build_dir} DIRECTORY)
  string(REPLACE "@SOURCE@" "${SOURCE_DIR}" want "${want}")
  string(REPLACE "@BUILD@" "${build_dir}" want "${want}")
  string(REPLACE "@WORK@" "${WORK}" want "${want}")
  if(NOT status EQUAL 0)
    fail("exit status ${status}, wanted 0\nstderr:\n${err}")
  endif()
  if(NOT out STREQUAL want)
    file(WRITE ${WORK}/actual.out "${out}")
    execute_process(COMMAND diff -u ${EXPECT} ${WORK}/actual.out OUTPUT_VARIABLE diff)
    fail("stdout differs from ${EXPECT} (actual in ${WORK}/actual.out):\n${diff}")
  endif()
  file(STRINGS ${SCRIPT} wanted_files REGEX "^#! file ")
  foreach(line ${wanted_files})
    string(REGEX REPLACE "^#! file " "" name "${line}")
    if(NOT EXISTS ${WORK}/${name})
      fail("the script did not write ${name}")
    endif()
    file(READ ${WORK}/${name} head LIMIT 8 HEX)
    if(NOT head STREQUAL "89504e470d0a1a0a")
      fail("${name} is not a PNG file")
    endif()
  endforeach()
  return()
endif()

# --- a bad line ---
list(APPEND run --demo)
set(picked "${BAD_ROW}")
string(FIND "${picked}" " ==> " at)
string(SUBSTRING "${picked}" 0 ${at} lines)
math(EXPR after "${at} + 5")
string(SUBSTRING "${picked}" ${after} -1 why)
string(REPLACE " | " "\n" lines "${lines}")
string(REGEX MATCHALL "\n" breaks "${lines}")
list(LENGTH breaks line_count)
math(EXPR bad_line "${line_count} + 2")

file(WRITE ${WORK}/bad.vscript "set before int 1\n${lines}\nset after int 1\n")
execute_process(COMMAND ${run} --script ${WORK}/bad.vscript WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2)
  fail("exit status ${status}, wanted 2 for:\n${lines}\nstderr:\n${err}")
endif()
string(REGEX MATCHALL "(^|\n)error: [^\n]*" errors "${err}")
list(LENGTH errors error_count)
string(STRIP "${errors}" errors)
if(NOT error_count EQUAL 1 OR NOT errors STREQUAL "error: line ${bad_line}: ${why}")
  fail("stderr error lines:\n${errors}\nwanted exactly:\nerror: line ${bad_line}: ${why}")
endif()
if(NOT out STREQUAL "")
  fail("stdout should be empty, got:\n${out}")
endif()

file(WRITE ${WORK}/check.vscript "print key before int\nprint key after int\n")
execute_process(COMMAND ${run} --script ${WORK}/check.vscript WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "key before = 1\nkey after = 0\n")
  fail("settings store after the bad line:\n${out}${err}wanted before = 1 and after = 0")
endif()
