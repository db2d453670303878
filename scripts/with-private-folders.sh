#!/usr/bin/env bash
# Runs a command with a runtime folder (XDG_RUNTIME_DIR) and a data folder (XDG_DATA_HOME) of its
# own, removed when it ends. What a private session bus starts makes its sockets in the runtime
# folder (the keyring's control, the accessibility bus) and keeps its files in the data folder
# (the keyring's items), where every other test of the run would share them.
set -uo pipefail
folders=$(mktemp -d)
mkdir -m 700 "$folders/runtime" "$folders/data"
XDG_RUNTIME_DIR=$folders/runtime XDG_DATA_HOME=$folders/data "$@"
status=$?
rm -rf "$folders"
exit $status
