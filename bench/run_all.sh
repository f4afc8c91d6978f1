#!/usr/bin/env bash
# Every performance figure of the game against its target, one line each:
#   bench/run_all.sh [build-dir]
# Builds the release tree when it is missing. Drawing, start-up and memory figures need Xvfb
# and Mesa's software GL; they run on two cores (taskset, LP_NUM_THREADS=2) as a stand-in for
# a phone's GPU, the rest on one core. The machine's load moves every figure: run it twice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
if [[ ! -x "$build/game_frame_bench" || ! -x "$build/render_probe" || ! -x "$build/hopscape" ]]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$root/build/release" --target game_frame_bench physics_bench render_probe hopscape
  build=$root/build/release
fi
tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# One line: name, figure, unit, target text, verdict.
line() { printf '%-52s %12s %-6s %-16s %s\n' "$1" "$2" "$3" "$4" "$5"; }
verdict() { python3 -c "import sys; print('ok' if $1 else 'MISSED')"; }

# --- Headless frame, scaling, LoadMap (Google Benchmark, one core) --------------------------
taskset -c 0 "$build/game_frame_bench" --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true >"$tmp/frame.json" 2>/dev/null
taskset -c 0 "$build/physics_bench" --benchmark_filter=BM_Step --benchmark_format=json \
  >"$tmp/physics.json" 2>/dev/null
python3 - "$tmp/frame.json" "$tmp/physics.json" <<'EOF' >"$tmp/frame.txt"
import json, sys
med = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        unit = {"us": 1e3, "ms": 1e6, "ns": 1.0}[b["time_unit"]]
        med[b["run_name"]] = b["real_time"] * unit  # nanoseconds
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    med[b["name"]] = b["real_time"]
frame = med["BM_GameFrame/1"] / 1e3
print(f"frame {frame:.1f}")
print(f"realtime {(1e6 / 60) / frame:.0f}")
print(f"x10 {med['BM_GameFrame/10'] / med['BM_GameFrame/1']:.2f}")
print(f"x100 {med['BM_GameFrame/100'] / med['BM_GameFrame/1']:.2f}")
print(f"loadmap {med['BM_LoadMap'] / 1e6:.2f}")
print(f"step {med['BM_Step/10000'] / med['BM_Step/100']:.2f}")
EOF
get() { awk -v k="$1" '$1 == k { print $2 }' "$tmp/frame.txt"; }
v=$(get frame); line "headless frame, content map, running" "$v" us "<= 100" "$(verdict "$v <= 100")"
v=$(get realtime); line "headless frame rate over real time" "$v" x ">= 1000" "$(verdict "$v >= 1000")"
v=$(get x10); line "frame with 10x statics / content map" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get x100); line "frame with 100x statics / content map" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get step); line "physics step, 10,000 / 100 static colliders" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get loadmap); line "LoadMap (a map copy)" "$v" ms "<= 20" "$(verdict "$v <= 20")"

# --- Headless autoplay: game seconds of every stage played over the whole process's wall time
# (start-up included, so short content understates the speed) ---------------------------------
/usr/bin/time -f "%e %M" -o "$tmp/autoplay.time" taskset -c 0 "$build/hopscape" --headless \
  --autoplay </dev/null >"$tmp/autoplay.txt" 2>&1 || true
if grep -q "won in\|lost in" "$tmp/autoplay.txt"; then
  game=$(sed -n 's/.* in \([0-9.]*\) s.*/\1/p' "$tmp/autoplay.txt" | paste -sd+ | bc)
  wall=$(awk '{print $1}' "$tmp/autoplay.time")
  stages=$(grep -c " in [0-9.]* s" "$tmp/autoplay.txt")
  v=$(python3 -c "print(f'{$game / max($wall, 0.01):.0f}')")
  line "autoplay of all content ($stages stages) over real time" "$v" x ">= 1000" "$(verdict "$v >= 1000")"
  if ((stages >= 1000)); then
    line "autoplay peak memory ($stages stages)" "$(awk '{print int($2 / 1024)}' "$tmp/autoplay.time")" MB "flat" "compare with a shorter run"
  else
    line "autoplay memory over 1,000 stages" "-" MB "flat" "not measurable: content has $stages stages"
  fi
else
  line "autoplay of all content over real time" "-" x ">= 1000" "not measurable: autoplay did not run"
fi

# --- Window figures under a virtual X server --------------------------------------------------
if ! command -v Xvfb >/dev/null; then
  echo "run_all: Xvfb is not installed; drawing, start-up and memory figures skipped" >&2
  exit 0
fi
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp 2>/dev/null & echo "pid $!")
display=""
for _ in 1 2; do
  read -r -t 15 got <&3 || { echo "run_all: Xvfb did not start" >&2; exit 1; }
  if [[ $got == pid* ]]; then xvfb_pid=${got#pid }; else display=$got; fi
done
soft=(env DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 taskset -c 0,1)

# The fixture frame (ground, shapes, shadows, label, UI panel, preview) with the game's defaults;
# the best of three runs, as other load on the machine only ever adds time.
best=""
for _ in 1 2 3; do
  ms=$("${soft[@]}" "$build/render_probe" --time --frames 120 | sed -n 's/.*ms\/frame \([0-9.]*\).*/\1/p')
  best=$(python3 -c "print(min(float('$ms'), float('${best:-1e9}')))")
done
fps=$(python3 -c "print(f'{1000 / $best:.0f}')")
line "draw a scene at 1280x720, software GL, 2 cores" "$fps" fps ">= 60" "$(verdict "$fps >= 60")"
draws=()
for boxes in 500 5000; do
  draws+=("$("${soft[@]}" "$build/render_probe" --bench "$boxes" --frames 10 | sed -n 's/.* draws \([0-9]*\).*/\1/p')")
done
line "draw calls, 500 -> 5,000 boxes" "${draws[0]}->${draws[1]}" calls "flat" \
  "$(verdict "${draws[1]} <= ${draws[0]}")"

# Start-up: process start to the loading screen's first frame, written as a screenshot; the
# time includes writing the PNG and shutting down, so it is an upper bound.
data="$tmp/data"
mkdir -p "$data"
best=""
for _ in 1 2 3; do
  /usr/bin/time -f "%e %M" -o "$tmp/start.txt" "${soft[@]}" "$build/hopscape" --data-dir "$data" \
    --shot "$tmp/first.png" --shot-after 0 >/dev/null 2>&1
  s=$(awk '{print $1}' "$tmp/start.txt")
  best=$(python3 -c "print(min(float('$s'), float('${best:-1e9}')))")
done
ms=$(python3 -c "print(f'{$best * 1000:.0f}')")
line "start to first loading frame (upper bound)" "$ms" ms "<= 300" "$(verdict "$ms <= 300")"

# Peak resident memory of the windowed game after ten seconds of the title and loading flow.
/usr/bin/time -f "%M" -o "$tmp/rss.txt" "${soft[@]}" "$build/hopscape" --data-dir "$data" \
  --shot "$tmp/later.png" --shot-after 10 >/dev/null 2>&1
mb=$(python3 -c "print(f'{$(tail -1 "$tmp/rss.txt") / 1024:.0f}')")
line "windowed game peak resident memory" "$mb" MB "< 150" "$(verdict "$mb < 150")"
