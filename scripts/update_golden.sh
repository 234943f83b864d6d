#!/usr/bin/env bash
# Writes the golden images of the OpenGL tests again from what the tests
# draw now (under Xvfb with software rendering, as the tests run). Look at
# the new images before committing them.
#   scripts/update_golden.sh [ctest -R regex]   (default: Golden)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$ROOT/build-test"
[ -d "$build" ] || { echo "build the tests first (scripts/test.sh)" >&2; exit 1; }
cmake --build "$build" -j "$JOBS"
cd "$build"
VELTRA_UPDATE_GOLDEN=1 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest -R "${1:-Golden}" --output-on-failure
