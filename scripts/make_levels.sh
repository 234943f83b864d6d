#!/usr/bin/env bash
# Makes the level files of content/levels from their readable descriptions in
# content/level-sources with the level tool (format in
# tools/leveltool/LevelDescription.h). Commit each description together with
# its level file: a test checks that the two agree.
#   scripts/make_levels.sh [NUMBER...]   (default: every description)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$ROOT/build-test"
[ -d "$build" ] || { echo "build the tests first (scripts/test.sh)" >&2; exit 1; }
cmake --build "$build" --target leveltool
sources=()
if [ "$#" -eq 0 ]; then
  sources=("$ROOT"/content/level-sources/[0-9][0-9][0-9][0-9].json)
else
  for n in "$@"; do
    [[ "$n" =~ ^[0-9]+$ ]] || { echo "not a level number: $n" >&2; exit 2; }
    sources+=("$(printf '%s/content/level-sources/%04d.json' "$ROOT" "$((10#$n))")")
  done
fi
for json in "${sources[@]}"; do
  "$build/leveltool" "$json" "$ROOT/content/levels/$(basename "$json" .json).lvl"
done
echo "made ${#sources[@]} level file(s); play them with: ctest --test-dir build-test -R LevelSet" >&2
