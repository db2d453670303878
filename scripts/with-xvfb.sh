#!/usr/bin/env bash
# Runs a command on a private virtual X server of its own: Xvfb picks a free display itself
# (-displayfd), so several of these can run at once. The server goes when the command ends.
# Usage: scripts/with-xvfb.sh [--server-args 'ARGS'] COMMAND...
#   ARGS: more Xvfb arguments, e.g. '-extension GLX' for a display without GL.
set -uo pipefail
extra=()
if [[ ${1:-} == --server-args ]]; then
  read -ra extra <<<"${2:-}"
  shift 2
fi
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset "${extra[@]}" 3>"$fifo" >/dev/null 2>&1 &
server=$!
read -r -t 30 number <"$fifo"
rm -f "$fifo"
if [[ -z "${number:-}" ]]; then
  kill "$server" 2>/dev/null
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
