#pragma once

// The kind (and sack colour) of a brick the board spawns, from the level's
// parameters: level colour i weighs probability(i + 1) / 100 (0 counts as
// 100); fallers, stones, lava and skulls join with their own weights when the
// level asks for them. Draws from the board's random source. A quiet refill
// leaves out the kinds that would line up where the new brick comes to rest,
// while any other kind remains.

#include <cstdint>
#include <vector>

class LevelInfo;
class MatchBoard;

struct RefillState {
    // Fallers on the board now and fallers already brought down.
    int fallersOnBoard = 0;
    int fallersCollected = 0;
    // A quiet refill names its board and the spawn cell; null otherwise.
    const MatchBoard* quietBoard = nullptr;
    int column = -1;
    int row = -1;
};

void ChooseRefillKind(const LevelInfo& info, const std::vector<int32_t>& colours, const RefillState& state,
                      int32_t& kind, int32_t& sack);
