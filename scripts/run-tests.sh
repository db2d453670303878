#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything in a fresh folder and runs every test.
# Usage: scripts/run-tests.sh [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRAVEL_BUILD_DIR:-$root/build/tests}
"$root/scripts/setup.sh"
"$root/scripts/ensure-test-locale.sh"

rm -rf "$build"
# Optimised, without debug information: full optimisation and debug information would add much
# compile and link time for nothing the tests need, and a failing test names its file and line.
# Files compile in batches; the incremental developer build compiles them one by one, which also
# catches a file that leans on a header its batch neighbour included.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=ON ${MIRAVEL_CMAKE_ARGS:-} >/dev/null
# A run of some of the tests builds only their programs and what those need (libraries, modules, the
# binary), when each selected test runs one of the build's test programs (test-programs.txt); a
# selection with any other test (the build checks look at the whole build) builds everything.
if [[ -z ${MIRAVEL_BUILD_TARGETS:-} && $# -gt 0 ]]; then
  selected=$(ctest --test-dir "$build" -N "$@" | sed -n 's/^ *Test *#[0-9]*: *//p')
  programs=$(awk 'NR == FNR { program[$1] = $2; next } !($1 in program) { exit 1 } { print program[$1] }' \
               "$build/test-programs.txt" - <<<"$selected" | sort -u) || programs=""
  MIRAVEL_BUILD_TARGETS=$(tr '\n' ' ' <<<"$programs" | xargs)
fi
cmake --build "$build" ${MIRAVEL_BUILD_TARGETS:+--target $MIRAVEL_BUILD_TARGETS}

# Tests never see the real home, settings, keychain or display.
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The web engine stays off the GPU offscreen; tests on a display run it on its GL path, as the binary
# does (their runs clear the flag: cmake/MiravelTargets.cmake).
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
       QT_MEDIA_BACKEND=gstreamer
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

exec dbus-run-session -- "$root/scripts/with-keyring.sh" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
