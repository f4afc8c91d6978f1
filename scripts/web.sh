#!/usr/bin/env bash
# Play in a browser: installs what is missing, builds the web version and serves it on
# 127.0.0.1 (open the printed address). Usage: scripts/web.sh [PORT]   (default: a free one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/web/build.sh"
echo "web: serving build/web; Ctrl+C stops"
exec python3 "$root/scripts/web/serve.py" "$root/build/web" "${1:-0}"
