# The browser build's setting up, included by the top level under emscripten (scripts/web runs
# emcmake). No SDL2, SQLite, ICU, fontconfig, pugixml or JVM: the web back ends stand on the
# browser's APIs.

set(VELUMINE_BACK_ENDS web)

# Header-only libraries from Debian, through a folder that links to them alone.
set(VELUMINE_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web_include)
file(MAKE_DIRECTORY ${VELUMINE_WEB_INCLUDE})
foreach(lib nlohmann stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "the browser build needs /usr/include/${lib} (scripts/setup installs it)")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${VELUMINE_WEB_INCLUDE}/${lib} SYMBOLIC)
endforeach()
# The same target names as the desktop's packages, so the layers link them alike.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${VELUMINE_WEB_INCLUDE})
add_library(velumine_stb INTERFACE)
target_include_directories(velumine_stb INTERFACE ${VELUMINE_WEB_INCLUDE})

