# Refuses includes that cross the layers the wrong way:  cmake -DROOT=DIR -P CheckIncludes.cmake
#   - the game (Classes/) includes only the engine's API and its own headers: no SDL, SQLite,
#     nlohmann, pugixml, fontconfig, ICU or JNI header; only the bridge units may use JNI;
#   - an engine module includes only the modules below it (platform <- core <- render <- ui),
#     its own folder's private headers, and the libraries its layer wraps; never the game;
#   - the engine's public headers name no library but JNI's, and that in the JNI helper only.
# Prints every offending line and fails when there is one. DIR is the source tree.
cmake_minimum_required(VERSION 3.22)

set(libraries "^(SDL[^/]*\\.h|SDL2/|sqlite3|nlohmann/|pugixml|fontconfig/|unicode/|jni\\.h|jni_md\\.h|emscripten)")
# The browser's own API: the web back ends and the bridge's web units only.
set(browser "^emscripten")
set(jni "^(jni\\.h|jni_md\\.h)$")
set(bridge_units NativeSupport JniEntryPoints JavaCallbacks)

# What each engine module may include: the modules below it and the libraries it wraps.
set(sees_platform platform)
set(sees_core core platform)
set(sees_render core platform render)
set(sees_ui core platform render ui)
set(wraps_platform "^(SDL[^/]*\\.h|sqlite3\\.h|nlohmann/|jni\\.h|emscripten)")
set(wraps_core "^$")
set(wraps_render "^(SDL[^/]*\\.h|fontconfig/|unicode/|pugixml\\.hpp|emscripten)")
set(wraps_ui "^(nlohmann/)")

set(faults "")
function(fault file header why)
  file(RELATIVE_PATH shown ${ROOT} ${file})
  string(REPLACE ";" ", " why "${why}")
  set(faults "${faults}  ${shown} includes ${header}: ${why}\n" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/Classes/*.h ${ROOT}/Classes/*.cpp)
foreach(file ${sources})
  file(RELATIVE_PATH rel ${ROOT} ${file})
  get_filename_component(dir ${file} DIRECTORY)
  get_filename_component(unit ${file} NAME_WE)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    string(SUBSTRING "${_}" 0 1 quote)
    if(rel MATCHES "^Classes/")
      if(header MATCHES "${jni}" OR header STREQUAL "engine/platform/Jni.h")
        if(NOT unit IN_LIST bridge_units)
          fault(${file} ${header} "only the bridge units (${bridge_units}) talk to JNI")
        endif()
      elseif(header MATCHES "${browser}" AND rel MATCHES "^Classes/bridge/web/")
      elseif(header MATCHES "${libraries}")
        fault(${file} ${header} "the game sees only the engine's API")
      elseif(quote STREQUAL "\"" AND NOT header MATCHES "^engine/(core|platform|render|ui)/"
             AND NOT EXISTS ${dir}/${header} AND NOT EXISTS ${ROOT}/Classes/${header})
        # A game header is found beside the file or from the game's root (the bridge's folder
        # includes "GameEvents.h", the screens "bridge/NativeSupport.h").
        fault(${file} ${header} "not the engine's API nor a game header")
      endif()
    elseif(rel MATCHES "^engine/(src|include/engine)/([a-z]+)/")
      set(module ${CMAKE_MATCH_2})
      set(public ${CMAKE_MATCH_1})
      if(NOT DEFINED sees_${module})
        fault(${file} ${header} "the file is in no known engine module (${module})")
        continue()
      endif()
      if(quote STREQUAL "\"")
        if(header MATCHES "^engine/([a-z]+)/")
          if(NOT CMAKE_MATCH_1 IN_LIST sees_${module})
            fault(${file} ${header} "${module} builds on ${sees_${module}} only")
          endif()
        elseif(NOT EXISTS ${dir}/${header})
          fault(${file} ${header} "the engine includes no game header")
        endif()
      elseif(header MATCHES "${libraries}")
        if(public STREQUAL "include/engine")
          if(NOT (rel STREQUAL "engine/include/engine/platform/Jni.h" AND header MATCHES "${jni}"))
            fault(${file} ${header} "the engine's public headers name no library")
          endif()
        elseif(NOT header MATCHES "${wraps_${module}}")
          fault(${file} ${header} "${module} does not wrap that library")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that cross the layers:\n${faults}See docs/architecture.md.")
endif()
