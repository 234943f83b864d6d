#!/usr/bin/env bash
# Fails when a C++ file differs from the house style in .clang-format.
# With file arguments checks those; otherwise every tracked C++ file but the
# generated tables (their generator owns their layout).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.hpp' \
    | grep -v '^tests/fixtures/' | grep -v '^engine/system/UnicodeTables.cpp$')
fi
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror --style=file "${files[@]}" 2>/tmp/veltra-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/veltra-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  rm -f /tmp/veltra-format.$$
  echo "check_format: run clang-format -i on the files above" >&2
  exit 1
fi
rm -f /tmp/veltra-format.$$
