#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build/fuzz and runs each for SECONDS
# (default 60) from its committed seeds, as many at once as there are cores. Fails if a target
# crashes or breaks a property; the input that did it is kept under build/fuzz/artifacts.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${MIRAVEL_FUZZ_DIR:-$root/build/fuzz}

"$root/scripts/setup.sh"
packages=(clang libfuzzer-14-dev)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# Qt's own code is not instrumented; its one-time allocations are not the targets' leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/artifacts"

# Each target runs for its SECONDS on a core of its own: as many at once as there are cores.
fuzz_one() {
  local program=$1 target=$2
  local seeds="$root/fuzz/corpus/$target" work="$build/corpus/$target"
  mkdir -p "$work"
  "$program" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$work" "$seeds" >"$build/$target.log" 2>&1
}
targets=()
for program in "$build"/fuzz_*; do
  [[ -x "$program" && -f "$program" ]] || continue
  targets+=("$program")
done
slots=$(nproc)
declare -A running=()
failed=""
total=0
report() {
  local program=$1 status=$2
  local name target log runs
  name=$(basename "$program")
  target=${name#fuzz_}
  log="$build/$target.log"
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
    echo "fuzz target $target failed; the input is in $build/artifacts" >&2
    failed+=" $target"
    return
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "== $target: ${seconds}s, ${runs:-0} executions"
  total=$((total + ${runs:-0}))
}
wait_for_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status"
  unset "running[$pid]"
}
for program in "${targets[@]}"; do
  name=$(basename "$program")
  [[ ${#running[@]} -lt $slots ]] || wait_for_one
  fuzz_one "$program" "${name#fuzz_}" &
  running[$!]=$program
done
while [[ ${#running[@]} -gt 0 ]]; do
  wait_for_one
done
if [[ -n "$failed" ]]; then
  echo "fuzzing failed:$failed" >&2
  exit 1
fi
echo "== fuzzing done: ${#targets[@]} targets, $total executions, no crash"
