#!/usr/bin/env bash
# Sets up the machine, builds the game in build/ and starts it.
# Extra arguments are passed to the game. Without a display, run this under
# xvfb-run -a.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_TESTS=OFF
cmake --build "$ROOT/build" --target veltra -j "$JOBS"
exec "$ROOT/build/veltra" "$@"
