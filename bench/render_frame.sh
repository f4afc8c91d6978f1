#!/usr/bin/env bash
# Frame time of the renderer at 1280x720 under a virtual X server with software GL, for scenes
# of 500 and 5,000 instanced boxes (plus ground, shadow map on). Prints ms/frame and draw calls.
#   bench/render_frame.sh [build-dir] [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
frames=${2:-120}
probe="$build/render_probe"
if [[ ! -x "$probe" ]]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$root/build/release" --target render_probe
  probe="$root/build/release/render_probe"
fi
command -v Xvfb >/dev/null || { echo "render_frame: Xvfb is not installed" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number to the pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp 2>/dev/null & echo "pid $!")
xvfb_pid="" display=""
for _ in 1 2; do
  read -r -t 15 line <&3 || { echo "render_frame: Xvfb did not start" >&2; exit 1; }
  if [[ $line == pid* ]]; then xvfb_pid=${line#pid }; else display=$line; fi
done
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT

for boxes in 500 5000; do
  DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1 "$probe" --bench "$boxes" --frames "$frames" \
    --width 1280 --height 720
done
