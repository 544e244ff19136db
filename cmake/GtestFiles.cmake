# velumine_add_gtest_files(TARGET LABEL SOURCE...): one test per source file, running that file's
# cases of TARGET in one process (a process per case costs more than the cases themselves under
# the sanitizers). The file's suites are read from its TEST, TEST_F and TEST_P lines; each test
# writes its Google Test report to gtest-reports/ in the build folder, which scripts/test counts
# case by case. Tests are named "gtest/<TARGET>/<file name>". A file of many cases (or of tables,
# whose rows are not counted here) is split into a few shards (Google Test's own sharding), so
# one long file does not hold up a parallel run: "gtest/<TARGET>/<file name>/<shard>".
function(velumine_add_gtest_files target label)
  set(reports ${CMAKE_BINARY_DIR}/gtest-reports)
  foreach(source ${ARGN})
    file(STRINGS ${source} lines REGEX "(TEST|TEST_F|TEST_P)\\([ ]*[A-Za-z0-9_]+")
    set(patterns "")
    set(weight 0)
    foreach(line ${lines})
      if(line MATCHES "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P)\\([ ]*([A-Za-z0-9_]+)")
        set(kind ${CMAKE_MATCH_2})
        set(suite ${CMAKE_MATCH_3})
        list(APPEND patterns "${suite}.*")
        math(EXPR weight "${weight} + 1")
        if(kind STREQUAL "TEST_P")
          list(APPEND patterns "*/${suite}.*")  # instantiated under a prefix
          math(EXPR weight "${weight} + 12")
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES patterns)
    if(NOT patterns)
      continue()
    endif()
    list(JOIN patterns ":" filter)
    get_filename_component(name ${source} NAME_WE)
    math(EXPR shards "(${weight} + 7) / 8")
    if(shards GREATER 4)
      set(shards 4)
    endif()
    if(shards LESS 2)
      set(test gtest/${target}/${name})
      add_test(NAME ${test} COMMAND ${target} --gtest_filter=${filter}
               --gtest_output=xml:${reports}/${target}.${name}.xml)
      set_tests_properties(${test} PROPERTIES LABELS ${label})
      continue()
    endif()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      set(test gtest/${target}/${name}/${shard})
      add_test(NAME ${test} COMMAND ${target} --gtest_filter=${filter}
               --gtest_output=xml:${reports}/${target}.${name}.${shard}.xml)
      set_tests_properties(${test} PROPERTIES LABELS ${label}
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endforeach()
  # Re-read when a file gains a suite.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()

# velumine_test_headers(TARGET): Google Test and the standard headers every test file includes,
# compiled once per test program instead of once per file (a fifth of the suites' build).
function(velumine_test_headers target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <memory> <functional>)
endfunction()
