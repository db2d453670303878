#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked keyring of its own, and a runtime folder
# of its own: the accessibility bus a session starts puts its socket there, at a fixed name, so
# sessions side by side would take each other's.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
dbus-run-session -- "$root/scripts/with-keyring.sh" "$@"
status=$?
rm -rf "$runtime"
exit $status
