# The build's layers. Each layer is an object library compiled against a header view of its own:
# a folder in the build tree holding links to only the engine modules the layer may use, so a
# wrong include is refused by the compiler. Every layer's objects go into libvelumine.so.
#
#   engine_platform   files, settings, audio, clock, random, log        sees platform
#   engine_core       nodes, actions, events, the Director, the view     sees core, platform
#   engine_render     SDL2 drawing, textures, text, Sprite, Label, ...   sees core, platform, render
#   engine_ui         widgets, scene files                               sees core, platform, render, ui
#   velumine_game     the screens and the progress store                 sees the whole engine API
#   velumine_bridge   the Java boundary (the only layer with <jni.h>)    sees the whole engine API
#
# What the include paths cannot refuse (system headers such as <sqlite3.h> or <nlohmann/json.hpp>
# are always reachable, and a relative path reaches any file) is checked by
# cmake/CheckIncludes.cmake, which runs as part of the build: each quoted include judged by the file
# it resolves to, each library by a table of the folders that may include it.

set(VELUMINE_HEADER_VIEWS ${CMAKE_BINARY_DIR}/header_views)

# velumine_layer(NAME SOURCES src... SEES module...): the object library NAME, compiled with the
# engine's public headers of the listed modules only.
function(velumine_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;SEES" ${ARGN})
  set(view ${VELUMINE_HEADER_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view}/engine)
  foreach(module ${ARG_SEES})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/engine/include/engine/${module} ${view}/engine/${module} SYMBOLIC)
  endforeach()
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${view})
  # The forbidden-include check runs before any layer compiles.
  add_dependencies(${name} velumine_include_check)
endfunction()

# The include check: reruns whenever a source or header of the engine, the game or a host changes.
file(GLOB_RECURSE VELUMINE_CHECKED_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/engine/*.cpp
  ${CMAKE_SOURCE_DIR}/Classes/*.h ${CMAKE_SOURCE_DIR}/Classes/*.cpp
  ${CMAKE_SOURCE_DIR}/desktop/*.h ${CMAKE_SOURCE_DIR}/desktop/*.cpp
  ${CMAKE_SOURCE_DIR}/web/*.h ${CMAKE_SOURCE_DIR}/web/*.cpp)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/include_check.stamp
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/include_check.stamp
  DEPENDS ${VELUMINE_CHECKED_FILES} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
  COMMENT "Checking the layers' includes"
  VERBATIM)
add_custom_target(velumine_include_check DEPENDS ${CMAKE_BINARY_DIR}/include_check.stamp)
