#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target hopscape
exec "$root/build/release/hopscape" "$@"
