# Links the game for the browser and lays out the page beside it: hopscape.js/.wasm, the
# content and fonts packed into hopscape.data, our own page, its manifest and offline cache.
set(font_dir /usr/share/fonts/truetype/dejavu)
target_link_options(hopscape PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sTOTAL_STACK=1MB -sENVIRONMENT=web
  # SDL's audio calls these two JavaScript helpers; the SDL port would pull them in.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web_js_helpers.json"
  -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  # Options repeated with other values keep SHELL: so CMake does not fold them into one.
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
set_property(TARGET hopscape APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js")
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET hopscape APPEND PROPERTY LINK_DEPENDS ${content_files})

# The page's own files, copied as they are; the service worker gets the build's stamp so a new
# build replaces the cached one.
file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*")
list(FILTER page_files EXCLUDE REGEX "(pre\\.js|sw\\.js)$")
add_custom_command(TARGET hopscape POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} "$<TARGET_FILE_DIR:hopscape>"
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web/sw.js
    -DTARGET=$<TARGET_FILE_DIR:hopscape>/sw.js -DDIR=$<TARGET_FILE_DIR:hopscape>
    -P ${CMAKE_SOURCE_DIR}/cmake/web_stamp.cmake
  VERBATIM)
