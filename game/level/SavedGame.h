#pragma once

// The game in progress as the profile stores it (key "gameSave"): version
// byte 1, the resume flag byte, the cell map, the level parameters and the
// statistics each as an int32 length and that many bytes, marker byte 15,
// then an int16 colour count and the colours as int16.
//
// Reading checks everything before the game may resume: every block must be
// there in full and read, the marker must be 15, and the colour list must
// hold at least one colour and only colours 1..9 (a board cannot be dealt
// from anything else). Any failure means "not resumable" and a log line.

#include <cstdint>
#include <vector>

#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"

namespace Opal {
class Buffer;
}

struct SavedGame {
    static constexpr uint8_t kVersion = 1;
    static constexpr uint8_t kMarker = 15;

    uint8_t resumeFlag = 0;
    LevelMap map;
    LevelInfo info;
    BoardStats stats;
    std::vector<int32_t> colours;

    // The resume flag is always written as 0.
    void Write(Opal::Buffer& out) const;
    [[nodiscard]] bool Read(Opal::Buffer& in);
};

// A level's colour list is usable when it is not empty and holds only colour
// kinds 1..9.
bool AreValidLevelColours(const std::vector<int32_t>& colours);
