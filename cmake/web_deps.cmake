# The libraries as the browser build sees them: SDL2, Bullet and SQLite built from Debian's
# sources into HOPSCAPE_WEB_PREFIX (scripts/web/build_deps.sh), the header-only ones straight
# from Debian's headers (linked one by one so the host's other headers stay out of reach), and
# GL and threads from emscripten itself.
set(HOPSCAPE_WEB_PREFIX "$ENV{HOME}/.cache/hopscape-web/prefix" CACHE PATH
  "Where scripts/web/build_deps.sh installed the browser builds of SDL2, Bullet and SQLite")
if(NOT EXISTS "${HOPSCAPE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no browser build of SDL2 in ${HOPSCAPE_WEB_PREFIX}; run scripts/web.sh")
endif()

set(host_include "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${host_include}")
foreach(dir nlohmann glm fmt CLI stb)
  if(NOT EXISTS "${host_include}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${host_include}/${dir}" SYMBOLIC)
  endif()
endforeach()

function(hopscape_web_library name)
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}" INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
endfunction()

hopscape_web_library(SDL2::SDL2 INCLUDES "${HOPSCAPE_WEB_PREFIX}/include/SDL2"
  LIBS "${HOPSCAPE_WEB_PREFIX}/lib/libSDL2.a")
hopscape_web_library(SQLite::SQLite3 INCLUDES "${HOPSCAPE_WEB_PREFIX}/include"
  LIBS "${HOPSCAPE_WEB_PREFIX}/lib/libsqlite3.a")
hopscape_web_library(nlohmann_json::nlohmann_json INCLUDES "${host_include}")
hopscape_web_library(glm::glm INCLUDES "${host_include}")
# fmt compiles into each user: there is no browser build of libfmt.
hopscape_web_library(fmt::fmt INCLUDES "${host_include}" DEFINES FMT_HEADER_ONLY=1)
hopscape_web_library(CLI11::CLI11 INCLUDES "${host_include}")
hopscape_web_library(PkgConfig::GLES)
hopscape_web_library(Threads::Threads)
set(BULLET_INCLUDE_DIRS "${HOPSCAPE_WEB_PREFIX}/include/bullet")
set(BULLET_LIBRARIES "${HOPSCAPE_WEB_PREFIX}/lib/libBulletDynamics.a"
  "${HOPSCAPE_WEB_PREFIX}/lib/libBulletCollision.a" "${HOPSCAPE_WEB_PREFIX}/lib/libLinearMath.a")
set(STB_INCLUDE_DIR "${host_include}/stb")

# No emscripten port may be fetched: every library above comes from Debian.
add_compile_options(-sUSE_SDL=0 -fexceptions)
# libc++ 13 has only the experimental coroutine header (clang says it is going away, knowingly
# used here); clang also counts the family-joining members, read for their side effect, as unused.
set(HOPSCAPE_EXTRA_WARNINGS -Wno-deprecated-experimental-coroutine -Wno-unused-private-field)
# Clang 14 crashes splitting some of the game's coroutines at -O2 and above; -Os also keeps the
# download small.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "" FORCE)
endif()
add_link_options(-sUSE_SDL=0 -fexceptions)
