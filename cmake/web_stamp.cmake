# Writes the service worker with a version made from the build's files, so each new build
# gets a cache of its own and the old one is dropped.
file(READ "${SOURCE}" text)
set(joined "")
foreach(name hopscape.js hopscape.wasm hopscape.data index.html)
  file(SHA256 "${DIR}/${name}" sum)
  string(APPEND joined "${sum}")
endforeach()
string(SHA256 version "${joined}")
string(SUBSTRING "${version}" 0 16 version)
string(REPLACE "@BUILD_VERSION@" "${version}" text "${text}")
file(WRITE "${TARGET}" "${text}")
