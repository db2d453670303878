#!/usr/bin/env bash
# Checks how the binary and its modules are put together:
# - the binary links neither the web engine nor the media stack (they come with the modules);
# - no module defines a class of the application's own libraries: each class, its statics and its
#   meta-object exist once in the process, in the library the module links.
# Usage: scripts/check-modules.sh SOURCE_DIR BINARY MODULE...
set -euo pipefail
src=$1/src
binary=$2
shift 2
status=0

heavy=$(ldd "$binary" | grep -E 'libQt6(WebEngine|Multimedia)' || true)
if [[ -n "$heavy" ]]; then
  echo "the binary links what only its modules may bring:"
  echo "$heavy"
  status=1
fi

# Type and namespace names a folder's headers define (not those they only name ahead).
declared() {
  grep -rhE '^(class|struct|namespace) [A-Z][A-Za-z0-9_]*' "$@" --include='*.h' | grep -vE ';\s*$' \
    | awk '{print $2}' | sort -u
}
modules_own=$(declared "$src/modules")
application=$(comm -23 <(declared "$src") <(echo "$modules_own"))

for module in "$@"; do
  # What the module defines for itself, by the type or namespace its name begins with. Inline code
  # from headers (weak symbols, kept where an unoptimised build does not inline it) is left out: the
  # dynamic linker binds every use of it to one copy, the library's.
  defined=$(nm -C --defined-only "$module" \
    | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' \
    | sed -E 's/^(typeinfo name for|typeinfo for|vtable for|non-virtual thunk to|guard variable for|construction vtable for) //' \
    | grep -oE '^[A-Z][A-Za-z0-9_]*::' | sed 's/::$//' | sort -u)
  twice=$(comm -12 <(echo "$defined") <(echo "$application"))
  if [[ -n "$twice" ]]; then
    echo "$(basename "$module") defines types of the application's libraries: $(echo $twice)"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "binary and modules: each type defined once"
exit $status
