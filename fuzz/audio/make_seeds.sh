#!/usr/bin/env bash
# Rewrites fuzz/corpus/audio_load/ from the in-memory sound fixtures of the
# tests (tests/support/audio). The platform audio tests check that the
# committed seeds still agree with what the generator makes.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build-test" --target make_audio_seeds -j 3
mkdir -p "$ROOT/fuzz/corpus/audio_load"
"$ROOT/build-test/tests/support/audio/make_audio_seeds" "$ROOT/fuzz/corpus/audio_load"
