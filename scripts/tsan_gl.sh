#!/usr/bin/env bash
# Runs the application's GL tests under ThreadSanitizer with the game thread
# on (the shell's own tests in test_sources_opal_app_gl, the game's
# application object in this process in test_game_app_gl, whose runs lose and
# regain the focus during play, then the program itself in test_app_gl), in
# build-tsan/ under a virtual display. Reports
# that start inside the system's OpenGL driver are suppressed
# (scripts/tsan_gl.supp); every other report fails the run.
#   scripts/tsan_gl.sh [gtest filter]
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_SANITIZE=thread \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
cmake --build "$ROOT/build-tsan" -j "$JOBS" --target test_sources_opal_app_gl test_game_app_gl test_app_gl veltra

export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null LP_NUM_THREADS=0
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan_gl.supp halt_on_error=1 exitcode=66 second_deadlock_stack=1"
# Under ThreadSanitizer a signal's handler runs only once the call the
# thread is waiting in returns; the message box's process is waited for in
# such a call, so a stop signal cannot end the box there. That test is left to
# the ordinary runs.
filter="${1:-*:-VeltraBadData.AStopSignalWhileTheBoxIsUpEndsTheBoxAndTheRun}"
# Each test runs in a process of its own, as CTest runs them (the game's
# application object leaves process-wide folders behind).
for exe in "$ROOT/build-tsan/tests/sources/opal/app/test_sources_opal_app_gl" "$ROOT/build-tsan/test_game_app_gl" \
  "$ROOT/build-tsan/tests/app/test_app_gl"; do
  echo "== ${exe##*/}" >&2
  tests=$("$exe" --gtest_list_tests --gtest_filter="$filter" | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
  for test in $tests; do
    status=0
    (cd "$ROOT/build-tsan" && xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --gtest_filter="$test") || status=$?
    [ "$status" -eq 0 ] || { echo "tsan_gl: $test failed (exit $status)" >&2; exit "$status"; }
  done
done
echo "tsan_gl: no data race outside the GL driver" >&2
