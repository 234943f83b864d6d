#pragma once

// The game in progress that the profile keeps (key "gameSave"), checked in
// full before a level resumes from it. Beyond what the saved game's reader
// checks (format version, every block there and read, marker 15, colours
// 1..9), a stored game resumes only when its map is the board's 13 x 10
// with every cell in the ranges a level file can hold (kinds 0..51, cell
// and ground levels 0..4, sack colours 0..10, teleport entrances 0..20 and
// exits 0..20 or 50), its grid type is 1..3, its play type 0 or 1, and it
// has 1..9 distinct colours. A stored game that fails is logged with the
// reason and not resumed; the blob itself is left where it is.

#include "game/level/SavedGame.h"

namespace Opal {
class Buffer;
}

// False, with a log line, when the blob does not read or does not check out.
[[nodiscard]] bool ReadStoredGame(Opal::Buffer& blob, SavedGame& out);
// The checks above on a game already read.
[[nodiscard]] bool IsResumableGame(const SavedGame& game);
