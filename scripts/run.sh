#!/usr/bin/env bash
# Sets up the machine, builds the game and the level tool in build/ and
# starts the game. Extra arguments are passed to the game (build/veltra
# --help lists them and the keys). Without a display, run this under
# xvfb-run -a.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$ROOT/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_TESTS=OFF
if [ ! -x "$ROOT/build/veltra" ]; then
  echo "run: the first build compiles the whole engine: expect many minutes (far more on a busy machine); later builds only what changed" >&2
fi
t=$SECONDS
cmake --build "$ROOT/build" --target veltra leveltool -j "$JOBS"
elapsed "build" $t
cat >&2 <<'TEXT'
run: starting build/veltra in a 1024 x 768 window: the logo screens, the
     loader, then the main menu.
     Ctrl+D then F1/F3 show the debug overlays; Alt+Enter switches full screen;
     the log is ~/.local/share/Dovang Studio/Veltra/log.txt. build/leveltool makes levels.
TEXT
exec "$ROOT/build/veltra" "$@"
