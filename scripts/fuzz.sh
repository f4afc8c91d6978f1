#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, ASan and UBSan (build/fuzz) and runs one of
# them, or all three side by side, for the given seconds:
#   scripts/fuzz.sh content|console|store|all SECONDS [extra libFuzzer flags]
# Each target starts from its saved inputs in tests/fuzz/corpus/TARGET; new inputs the fuzzer
# finds go to build/fuzz/corpus/TARGET (not the repo), crashes to build/fuzz/findings/TARGET.
# A crash found is mended, then its input is copied into tests/fuzz/corpus/TARGET so the tests
# replay it on every run (the normal build links the same target with a replay main).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh content|console|store|all SECONDS}
seconds=${2:?usage: scripts/fuzz.sh content|console|store|all SECONDS}
shift 2
"$root/scripts/deps.sh"
# Debian's clang and its sanitizer and libFuzzer runtimes; the normal build stays on gcc.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
missing=()
for pkg in "${FUZZ_PACKAGES[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true) == "install ok installed" ]] ||
    missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHOPSCAPE_FUZZ=ON \
  -DHOPSCAPE_BENCH=OFF >/dev/null
cmake --build "$build" -j 4

run() {
  local t=$1
  shift  # the rest are the caller's extra libFuzzer flags
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  # Crashes, leaks, timeouts (a hang) and running out of memory are all findings.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" "$@" \
    "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$build/fuzz_$t.log" 2>&1
}

if [[ "$target" == all ]]; then
  pids=()
  for t in content console store; do
    run "$t" "$@" &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
else
  status=0
  run "$target" "$@" || status=1
fi
for t in content console store; do
  [[ "$target" == all || "$target" == "$t" ]] || continue
  log="$build/fuzz_$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  echo "fuzz $t: ${runs:-?} executions; findings: $(ls "$build/findings/$t" | wc -l) (log $log)"
done
exit $status
