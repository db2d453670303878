#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring on the current (private) session bus.
set -uo pipefail
password=miravel-test
keyring_pid=""
if command -v gnome-keyring-daemon >/dev/null; then
  gnome-keyring-daemon --foreground --unlock --components=secrets <<<"$password" >/dev/null 2>&1 &
  keyring_pid=$!
  timeout 10 gdbus wait --session org.freedesktop.secrets >/dev/null 2>&1 || echo "note: no secret service; keychain tests will skip"
fi
"$@"
status=$?
[[ -n "$keyring_pid" ]] && kill "$keyring_pid" 2>/dev/null
exit $status
