#!/usr/bin/env bash
# Sets up the machine, checks the format, the layers (includes and DEPS) and
# that every stated thread rule is asserted, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer with GCC (build-test/) and
# with clang (build-fuzz/, which also runs the fuzz targets once over their
# seed corpora), checks that both builds compiled every product source with
# warnings as errors, then runs every test (labels unit, slow and gl) under a
# virtual X display. Ends with CTest's summary and a count of the skipped
# tests; a skip that tests/expected_skips.txt does not name fails the run.
set -euo pipefail
source "$(dirname "$0")/common.sh"

t=$SECONDS
"$ROOT/scripts/setup.sh"
elapsed "setup" $t

t=$SECONDS
"$ROOT/scripts/check_format.sh"
elapsed "format check" $t

t=$SECONDS
"$ROOT/scripts/check_layers.py"
elapsed "layer check" $t

t=$SECONDS
"$ROOT/scripts/check_thread_rules.py"
elapsed "thread rule check" $t

t=$SECONDS
# Line tables only (-g1): sanitizer reports keep their file and line numbers,
# and the build writes far less debug information. Benchmarks are built by
# scripts/bench.sh, not here.
configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_SANITIZE=address \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build "$ROOT/build-test" -j "$JOBS"
elapsed "build" $t

t=$SECONDS
"$ROOT/scripts/fuzz.sh"
elapsed "clang build and fuzz regression" $t

t=$SECONDS
"$ROOT/scripts/check_strict_builds.py" build-test build-fuzz
elapsed "strict build check" $t

export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null
# Leak checking stays on (the default); a test program may turn it off for
# itself when a system library it cannot avoid keeps untraceable allocations.
export ASAN_OPTIONS="abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The virtual display is always there: a window test that cannot open it
# fails instead of skipping (tests/support/display/DisplayStart.h).
export VELTRA_REQUIRE_DISPLAY=1
cd "$ROOT/build-test"
results="$ROOT/build-test/ctest-results.xml"
rm -f "$results"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 -j "$JOBS" \
  --output-junit "$results" "$@" || status=$?
# After CTest's summary: the number of skipped tests, and a failure for any
# skip that tests/expected_skips.txt does not name.
"$ROOT/scripts/check_skips.py" "$results" "$ROOT/tests/expected_skips.txt" || status=$((status ? status : 1))
exit "$status"
