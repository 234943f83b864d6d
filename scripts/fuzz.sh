#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/.
#   scripts/fuzz.sh                 build every target of the tree, then run
#                                   every fuzz target once over its seed corpus
#   scripts/fuzz.sh run NAME SECS   fuzz one target for SECS seconds
# The first form is CI's clang build: besides the fuzz targets it builds the
# program and the tools, so clang (with warnings as errors, as in every
# sanitizer build) compiles every source of the product, not only those a
# fuzz target links.
set -euo pipefail
source "$(dirname "$0")/common.sh"
configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_TESTS=OFF -DVELTRA_FUZZ=ON -DVELTRA_SANITIZE=address \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link"
if [ "${1:-}" = "run" ]; then
  cmake --build "$ROOT/build-fuzz" --target fuzzers -j "$JOBS"
else
  cmake --build "$ROOT/build-fuzz" -j "$JOBS"
fi
mkdir -p "$ROOT/fuzz/artifacts"
export ASAN_OPTIONS="detect_leaks=1"

if [ "${1:-}" = "run" ]; then
  name="$2"; secs="${3:-60}"
  mkdir -p "$ROOT/build-fuzz/corpus/$name"
  exec "$ROOT/build-fuzz/fuzz_$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$ROOT/fuzz/artifacts/$name-" \
    "$ROOT/build-fuzz/corpus/$name" "$ROOT/fuzz/corpus/$name"
fi

shopt -s nullglob
count=0
for exe in "$ROOT"/build-fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name="${exe##*/fuzz_}"
  corpus="$ROOT/fuzz/corpus/$name"
  [ -d "$corpus" ] || { echo "fuzz: no seed corpus for $name" >&2; exit 1; }
  "$exe" -runs=0 -rss_limit_mb=2048 "$corpus" >/dev/null 2>"$ROOT/build-fuzz/$name.log" \
    || { cat "$ROOT/build-fuzz/$name.log" >&2; echo "fuzz: $name failed on its corpus" >&2; exit 1; }
  count=$((count + 1))
done
echo "fuzz: $count target(s) ran over their seed corpora" >&2
