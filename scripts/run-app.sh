#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the application and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/app" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
  -DMIRAVEL_BUILD_TESTS=OFF -DMIRAVEL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/app" --target miravel
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting under a virtual X server (xvfb-run)."
  exec xvfb-run -a "$root/build/app/bin/miravel" "$@"
fi
exec "$root/build/app/bin/miravel" "$@"
