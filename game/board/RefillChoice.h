#pragma once

// The kind (and sack colour) of a brick the board spawns, from the level's
// parameters: level colour i weighs probability(i + 1) / 100 (0 counts as
// 100); fallers, stones, lava and skulls join with their own weights when the
// level asks for them. Draws from the board's random source.

#include <cstdint>
#include <vector>

class LevelInfo;

struct RefillState {
    // Fallers on the board now and fallers already brought down.
    int fallersOnBoard = 0;
    int fallersCollected = 0;
};

void ChooseRefillKind(const LevelInfo& info, const std::vector<int32_t>& colours, const RefillState& state,
                      int32_t& kind, int32_t& sack);
