#!/usr/bin/env bash
# Builds the browser version and drives it in headless Chromium from a local server (see
# scripts/web/web_test.py). Installs what is missing from Debian; skips, saying why, only when
# emscripten or chromium cannot be installed at all. Bounded: the browser part stops itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
install() {
  local sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends "$@" >/dev/null 2>&1 ||
    { $sudo apt-get update >/dev/null 2>&1 && $sudo apt-get install -y --no-install-recommends "$@" >/dev/null 2>&1; }
}
for tool in emcc:emscripten chromium:chromium; do
  command -v "${tool%%:*}" >/dev/null || install "${tool#*:}" || true
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "web-test: skipped: the Debian package ${tool#*:} cannot be installed here"
    exit 0
  fi
done
HOPSCAPE_WEB_JOBS=${HOPSCAPE_WEB_JOBS:-4} "$root/scripts/web/build.sh"
exec timeout 900 python3 "$root/scripts/web/web_test.py"
