#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test,
# then the browser build's test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/check_format.sh"
cmake --preset ci -S "$root" >/dev/null
cmake --build "$root/build/ci"
(cd "$root/build/ci" && ctest --output-on-failure -j "$(nproc)" "$@")
# The browser build, played in headless Chromium from a local server.
"$root/scripts/web_test.sh"
