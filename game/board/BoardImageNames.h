#pragma once

// Every picture of the board is a library image under a fixed name; these
// lookups turn a kind, a blocker bit, a cell level, a ground slot or a wall
// type, with the grid type, into that name, so that no board object spells
// names itself. Square boards use "BOARD_RECT_" names, hexagonal ones
// "BOARD_HEX_"; an empty name means there is no picture (it draws nothing).
// Random variants come from the application's generator, not the board's.

#include <cstdint>
#include <string>

std::string BrickImageName(int32_t kind);
std::string SackImageName(int32_t colour);
// Kinds 10..18: body, left wing and shadow; empty for other kinds.
struct ButterflyImageNames {
    std::string body;
    std::string wing;
    std::string shadow;
};
ButterflyImageNames GetButterflyImageNames(int32_t kind);
// One BrickFlag bit. Ice level 1 (512) with a variant of 1 or more is the
// backing picture. The level-1 box draws variant 1 or 2 at every lookup.
std::string BrickOverlayImageName(int32_t flagBit, int gridType, int variant);
std::string CellImageName(int gridType, int cellLevel);
std::string CellHighlightImageName(int gridType, int variant);
std::string CellSelectorImageName(int gridType);
std::string GroundBonusImageName(int32_t kind);
// Ground slots 0..15. Slot 1 (lava) draws a variant 1..3 and slot 3 (gold)
// 1 or 2 and remember them, so that the lava's fire (2) and the gold's flying
// copy (4) use the same one; slots 5, 6 and 9 draw 1 or 2. The variant drawn,
// if any, is written to `variant` when given.
std::string GroundImageName(int gridType, int slot, int32_t groundFlags, int* variant = nullptr);
std::string WallImageName(int gridType, int wallType);
