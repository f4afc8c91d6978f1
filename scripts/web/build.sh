#!/usr/bin/env bash
# Installs what the browser build needs (Debian packages), builds SDL2, Bullet and SQLite for the
# web once into the cache, then the game into build/web (the page, hopscape.js/.wasm/.data).
# HOPSCAPE_WEB_CACHE: the cache folder (default ~/.cache/hopscape-web), kept between runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/scripts/web"
"$root/scripts/deps.sh" "$here/packages.txt"
# The machine's Node may not be Debian's; emcc's own JavaScript tools live in Debian's folder.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cache=${HOPSCAPE_WEB_CACHE:-$HOME/.cache/hopscape-web}
export HOPSCAPE_WEB_CACHE="$cache"
"$here/build_deps.sh"
jobs=${HOPSCAPE_WEB_JOBS:-4}
if [[ ! -f "$root/build/web/build.ninja" ]]; then
  emcmake cmake -S "$root" -B "$root/build/web" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DHOPSCAPE_WERROR=ON -DHOPSCAPE_WEB_PREFIX="$cache/prefix" >/dev/null
fi
cmake --build "$root/build/web" -j "$jobs"
