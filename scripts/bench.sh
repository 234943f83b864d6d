#!/usr/bin/env bash
# Builds the benchmarks optimised in build-bench/ and runs them.
#   scripts/bench.sh [bench_name ...]   (all when none is named)
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"
configure build-bench -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF -DVELTRA_BENCH=ON
cmake --build "$ROOT/build-bench" -j "$JOBS"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for exe in "$ROOT"/build-bench/bench_*; do [ -x "$exe" ] && names+=("${exe##*/}"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  (cd "$ROOT" && "$ROOT/build-bench/$n")
done
