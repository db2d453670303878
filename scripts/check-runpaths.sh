#!/usr/bin/env bash
# Checks that every ELF file under a build tree finds its libraries only relative to itself: each
# entry of its run path (RUNPATH or RPATH) starts with $ORIGIN. The dynamic loader reads an empty
# entry as the current folder, and a relative one from the current folder too, and searches them
# before the system's folders, so either lets in a library planted where the program is started.
# Usage: scripts/check-runpaths.sh BUILD_DIR
set -euo pipefail
build=$1
mapfile -d '' files < <(find "$build" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) \
                        -not -path '*/CMakeFiles/*' -print0)
[[ ${#files[@]} -gt 0 ]] || { echo "no program or library under $build"; exit 1; }
# One readelf for all files: it names each ELF file before its dynamic section ("File: …" when
# given several) and passes over the rest (scripts) with a message on stderr.
readelf -d "${files[@]}" 2>/dev/null | awk -v build="$build/" '
  /^File: / { file = substr($0, 7); sub("^" build, "", file); checked++; next }
  /\((RUNPATH|RPATH)\)/ {
    paths = $0
    sub(/^[^[]*\[/, "", paths); sub(/\][[:space:]]*$/, "", paths)
    n = split(paths, entries, ":")
    for (i = 1; i <= n; i++) {
      if (entries[i] == "") {
        printf "%s: empty run-path entry in [%s]\n", file, paths; bad = 1; break
      } else if (entries[i] != "$ORIGIN" && index(entries[i], "$ORIGIN/") != 1) {
        printf "%s: run-path entry not relative to the file: \"%s\" in [%s]\n", file, entries[i], paths; bad = 1
      }
    }
  }
  END {
    if (checked == 0) { print "no ELF file found"; exit 1 }
    if (!bad) printf "%d ELF files: every run-path entry is relative to its file\n", checked
    exit bad
  }'
