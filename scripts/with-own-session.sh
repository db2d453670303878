#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked keyring of its own, and runtime and data
# folders of its own, removed when it ends. What the session starts makes its sockets in the
# runtime folder at fixed names (the accessibility bus, the keyring's control) and keeps its files
# in the data folder (the keyring's items), where sessions side by side would take each other's.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folders=$(mktemp -d)
mkdir -m 700 "$folders/runtime" "$folders/data"
XDG_RUNTIME_DIR=$folders/runtime XDG_DATA_HOME=$folders/data \
  dbus-run-session -- "$root/scripts/with-keyring.sh" "$@"
status=$?
rm -rf "$folders"
exit $status
