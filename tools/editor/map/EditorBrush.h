#pragma once

// The level editor's brush: one value per field of a LevelCell, in the same
// order. -1 in a field means painting leaves that part of a cell as it is;
// any other value is the value to paint. The path order is always 0 (the
// painter numbers paths itself).

#include <cstdint>

struct EditorBrush {
    int32_t kind = -1;
    int32_t cellLevel = -1;
    int32_t groundType = -1;
    int32_t brickFlags = -1;
    int32_t sack = -1;
    int32_t cellFlags = -1;
    int32_t groundFlags = -1;
    int32_t walls = -1;
    int32_t teleportIn = -1;
    int32_t teleportOut = -1;
    int32_t pathIndex = -1;
    int32_t pathCode = 0;
    bool operator==(const EditorBrush&) const = default;
};

// Teleport ids a level file keeps: 1..20 for pairs, 50 for the exit that
// takes any entrance without a numbered exit.
inline constexpr int32_t kMaxTeleportId = 20;
inline constexpr int32_t kTeleportAnyExit = 50;
