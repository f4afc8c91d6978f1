#!/usr/bin/env bash
# Every performance figure of the game against its target, one line each:
#   bench/run_all.sh [build-dir]
# Builds the release tree when it is missing. Drawing, start-up and memory figures need Xvfb
# and Mesa's software GL; they run on two cores (taskset, LP_NUM_THREADS=2) as a stand-in for
# a phone's GPU, the rest on one core. The machine's load moves every figure: run it twice.
# HOPSCAPE_BENCH_CORES picks the two cores (default "0,1"); the one-core figures use the first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
if [[ ! -x "$build/game_frame_bench" || ! -x "$build/render_probe" || ! -x "$build/hopscape" ]]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$root/build/release" --target game_frame_bench physics_bench render_probe hopscape
  build=$root/build/release
fi
cores=${HOPSCAPE_BENCH_CORES:-0,1}
core=${cores%%,*}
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
taskset -c "$core" "$build/game_frame_bench" --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true >"$tmp/frame.json" 2>/dev/null
taskset -c "$core" "$build/physics_bench" --benchmark_format=json \
  >"$tmp/physics.json" 2>/dev/null
python3 - "$tmp/frame.json" "$tmp/physics.json" <<'EOF' >"$tmp/frame.txt"
import json, sys
med = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        unit = {"us": 1e3, "ms": 1e6, "ns": 1.0}[b["time_unit"]]
        med[b["run_name"].replace("/manual_time", "")] = b["real_time"] * unit  # nanoseconds
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    med[b["name"]] = b["real_time"]
frame = med["BM_GameFrame/1"] / 1e3
print(f"frame {frame:.1f}")
print(f"realtime {(1e6 / 60) / frame:.0f}")
print(f"x10 {med['BM_GameFrame/10'] / med['BM_GameFrame/1']:.2f}")
print(f"x100 {med['BM_GameFrame/100'] / med['BM_GameFrame/1']:.2f}")
print(f"copies {med['BM_GameFrameMapCopies/20'] / med['BM_GameFrameMapCopies/1']:.2f}")
print(f"arrive {med['BM_FramesAfterStaticsArrive/0/iterations:20'] / med['BM_FramesAfterStaticsArrive/1/iterations:20']:.2f}")
print(f"loadmap {med['BM_LoadMap/0'] / 1e6:.2f}")
print(f"loadmaplast {med['BM_LoadMap/1'] / 1e6:.2f}")
print(f"controller {med['BM_ControllerRunFrame/10000'] / med['BM_ControllerRunFrame/100']:.2f}")
print(f"ray {med['BM_Raycast/10000'] / med['BM_Raycast/100']:.2f}")
print(f"step {med['BM_Step/10000'] / 1e3:.2f}")
EOF
get() { awk -v k="$1" '$1 == k { print $2 }' "$tmp/frame.txt"; }
v=$(get frame); line "headless frame, character running its routes" "$v" us "<= 5" "$(verdict "$v <= 5")"
v=$(get realtime); line "frame bench alone over real time (16.7 ms / frame)" "$v" x "(information)" "-"
v=$(get x10); line "frame with 10x statics / content map" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get x100); line "frame with 100x statics / content map" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get copies); line "frame with 20 copies of the largest map / one" "$v" ratio "<= 1.5" "$(verdict "$v <= 1.5")"
v=$(get arrive); line "2 s after 100x statics arrive / settled" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get controller); line "character run frame, 10,000 / 100 static colliders" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get ray); line "ray cast, 10,000 / 100 static colliders" "$v" ratio "<= 2" "$(verdict "$v <= 2")"
v=$(get step); line "physics step, 10,000 static colliders, none simulated" "$v" us "(information)" "-"
v=$(get loadmap); line "LoadMap (a map copy), map 0" "$v" ms "<= 20" "$(verdict "$v <= 20")"
v=$(get loadmaplast); line "LoadMap (a map copy), the last map" "$v" ms "<= 20" "$(verdict "$v <= 20")"

# --- Headless autoplay: game seconds played (the summary line's "in N s of game time", panels
# and wipes included) over the whole process's CPU time, start-up and content loading included.
# One pass over the content, median of five; then about 1,000 stages in one process (as many
# rounds of the content as that takes, through the end panel's replay and the level selection),
# whose peak resident memory is compared with a run of a third as many rounds: the bounded
# diagnostic buffers are full by then, so any difference is growth.
autoplay() {  # rounds, output name: the output, CPU seconds (bash's time: exact) and peak kB
  local TIMEFORMAT='%3U %3S'
  { time /usr/bin/time -f "%M" -o "$tmp/$2.rss" taskset -c "$core" "$build/hopscape" --headless \
      --autoplay --rounds "$1" </dev/null >"$tmp/$2.txt" 2>&1; } 2>"$tmp/$2.cpu" || true
}
summary() { sed -n 's/^autoplay: \([0-9]*\) of \([0-9]*\) stages won in \([0-9.]*\) s of game time$/\1 \2 \3/p' "$tmp/$1.txt"; }
cpu() { awk '{print $1 + $2}' "$tmp/$1.cpu"; }
peak() { tail -1 "$tmp/$1.rss"; }
times=()
for i in 1 2 3 4 5; do
  autoplay 1 "pass$i"
  [[ -n $(summary "pass$i") ]] && times+=("$(cpu "pass$i") pass$i")
done
best=""
if ((${#times[@]} > 0)); then  # the median run
  read -r best pass <<<"$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (${#times[@]} + 1) / 2 ))p")"
fi
if [[ -z $best ]]; then
  line "autoplay of all content over real time" "-" x ">= 3000" "not measurable: autoplay did not run"
else
  read -r won stages game <<<"$(summary "$pass")"
  v=$(python3 -c "print(f'{$game / max($best, 0.001):.0f}')")
  line "autoplay, one pass ($stages stages, $game s), whole process" "$v" x ">= 3000" "$(verdict "$v >= 3000 and $won == $stages")"
  rounds=$(( (1000 + stages - 1) / stages ))
  autoplay "$rounds" long
  autoplay $(( (rounds + 2) / 3 )) mid
  if [[ -n $(summary long) && -n $(summary mid) ]]; then
    read -r won stages game <<<"$(summary long)"
    v=$(python3 -c "print(f'{$game / max($(cpu long), 0.001):.0f}')")
    line "autoplay, $stages stages in one process" "$v" x ">= 3000" "$(verdict "$v >= 3000 and $won == $stages")"
    read -r _ midStages _ <<<"$(summary mid)"
    grow=$(python3 -c "print(f'{($(peak long) - $(peak mid)) / 1024:.2f}')")
    line "autoplay peak memory, $stages stages minus $midStages" "$grow" MB "flat (< 0.5)" "$(verdict "$grow < 0.5")"
  else
    line "autoplay over 1,000 stages" "-" x ">= 3000" "not measurable: the long run did not finish"
  fi
fi

# --- Window figures under a virtual X server --------------------------------------------------
if ! command -v Xvfb >/dev/null; then
  echo "run_all: Xvfb is not installed; drawing, start-up and memory figures skipped" >&2
  exit 0
fi
# One virtual screen as large as the largest window measured.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null & echo "pid $!")
display=""
for _ in 1 2; do
  read -r -t 15 got <&3 || { echo "run_all: Xvfb did not start" >&2; exit 1; }
  if [[ $got == pid* ]]; then xvfb_pid=${got#pid }; else display=$got; fi
done
soft=(env DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 taskset -c "$cores")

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

# Start-up: the game logs when its first frame (the loading screen) is on screen, counted from
# the start of its main loop (the loader before it takes about a millisecond); median of five.
# The runs share a data folder, as a player's runs do; the first starts with it empty, as a
# first launch does (the glyph atlases come from the build's bake beside the program).
data="$tmp/data"
mkdir -p "$data"
times=()
for _ in 1 2 3 4 5; do
  rm -f "$data/hopscape.log"
  "${soft[@]}" "$build/hopscape" --data-dir "$data" --shot "$tmp/first.png" --shot-after 0 >/dev/null 2>&1 || true
  times+=("$(sed -n 's/.*first frame shown \([0-9]*\) ms after start.*/\1/p' "$data/hopscape.log" | tail -1)")
done
ms=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
line "start to first loading frame, 2 cores (median)" "$ms" ms "<= 150" "$(verdict "${ms:-9999} <= 150")"
first=${times[0]}
line "start to first loading frame, first run, 2 cores" "$first" ms "<= 150" \
  "$(verdict "${first:-9999} <= 150")"

# The real game in the window: the attract mode plays the whole content (or only map
# $HOPSCAPE_BENCH_MAP, for a quicker look) with its panels and wipes, and the game's own frame log
# gives the work per frame (from the end of the frame limiter's wait to the picture handed over).
# At 1920x1080 its peak resident memory is read too.
map_args=()
[[ -n ${HOPSCAPE_BENCH_MAP:-} ]] && map_args=(--map "$HOPSCAPE_BENCH_MAP")
attract() {  # width height name
  /usr/bin/time -f "%M" -o "$tmp/$3.rss" "${soft[@]}" "$build/hopscape" --data-dir "$tmp/$3.data" \
    --width "$1" --height "$2" --autoplay --quit-at-end "${map_args[@]}" \
    --frame-log "$tmp/$3.json" >"$tmp/$3.txt" 2>&1 || true
}
all_row() {  # json, field of the "all" row
  python3 -c "import json; r=[s for s in json.load(open('$1'))['screens'] if s['screen']=='all'][0]; print(r['$2'])" 2>/dev/null || echo ""
}
fps_of() { python3 -c "import json; print(round(json.load(open('$1'))['fps'], 1))" 2>/dev/null || echo ""; }
attract 1920 1080 p1080
attract 1280 720 p720
if [[ -f $tmp/p1080.json ]]; then
  v=$(fps_of "$tmp/p1080.json"); line "whole content in the window, 1920x1080" "$v" fps ">= 60" "$(verdict "${v:-0} >= 59.5")"
  v=$(all_row "$tmp/p1080.json" p99_ms); line "frame work p99, 1920x1080" "$v" ms "<= 16.7" "$(verdict "${v:-999} <= 16.7")"
  # What the UI paints (each item's pixels, clipped; dims folded into the scene count nothing)
  # over the screen's pixels, in the home screen's busiest frame.
  v=$(python3 -c "import json; r=[s for s in json.load(open('$tmp/p1080.json'))['screens'] if s['screen']=='panelHome']; print(r[0]['ui_cover_max'] if r else '')" 2>/dev/null || echo "")
  if [[ -n $v ]]; then
    line "UI overdraw of the home screen, 1920x1080" "$v" x "<= 1.0" "$(verdict "$v <= 1.0")"
  else
    line "UI overdraw of the home screen, 1920x1080" "-" x "<= 1.0" "not measurable: no home screen in the frame log"
  fi
  mb=$(python3 -c "print(f'{$(tail -1 "$tmp/p1080.rss") / 1024:.0f}')")
  line "windowed game peak resident memory, 1920x1080" "$mb" MB "<= 100" "$(verdict "$mb <= 100")"
  python3 - "$tmp/p1080.json" <<'EOF'
import json, sys
for s in json.load(open(sys.argv[1]))["screens"]:
    cover = f"  UI {s['ui_cover_max']:.2f}x" if "ui_cover_max" in s else ""
    print(f"    {s['screen']:<24} {s['frames']:>7} frames  p50 {s['p50_ms']:6.1f}  p95 {s['p95_ms']:6.1f}  p99 {s['p99_ms']:6.1f} ms{cover}")
EOF
else
  line "whole content in the window, 1920x1080" "-" fps ">= 60" "not measurable: the run wrote no frame log"
fi
if [[ -f $tmp/p720.json ]]; then
  v=$(all_row "$tmp/p720.json" p99_ms); line "frame work p99, 1280x720" "$v" ms "<= 12" "$(verdict "${v:-999} <= 12")"
else
  line "frame work p99, 1280x720" "-" ms "<= 12" "not measurable: the run wrote no frame log"
fi
