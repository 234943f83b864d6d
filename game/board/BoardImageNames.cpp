/*
 * Builds image names by joining a grid prefix, a fixed stem and often a number worked out from the
 * kind, level or slot. The lookups stand alone, except that the ground slots share two remembered
 * variants: gold (3) must be looked up before its flying copy (4), and lava (1) before its fire
 * (2). Unlisted kinds, slots and grid types mostly give an empty string. Nothing here checks that
 * the library holds an image under the name returned.
 */
#include "game/board/BoardImageNames.h"

#include <cstdio>

#include "engine/math/Random.h"
#include "game/kinds/BrickKinds.h"

namespace {

// The variants of the latest gold and lava lookups (update thread only).
int g_lastGoldVariant = 1;
// Like the gold variant, this is shared by every caller and stays 1 until the first draw, so a
// fire looked up before any lava gets variant 1.
int g_lastLavaVariant = 1;

std::string Format(const char* format, int value)
{
    // Room for 63 characters and the terminator; snprintf would cut a longer name short instead of
    // writing past the end.
    char name[64];
    std::snprintf(name, sizeof name, format, value);
    return name;
}

// Any type other than 1 gets the hexagonal prefix, so the callers turn away unknown grid types
// before they ask.
const char* Prefix(int gridType)
{
    return gridType == 1 ? "BOARD_RECT_" : "BOARD_HEX_";
}

}  // namespace

std::string BrickImageName(int32_t kind)
{
    // Indexed by kind minus Hammer, so the order must follow the kinds from Hammer to Column
    // without a gap.
    static const char* const kBonus[] = {"BONUS_HAMMER", "BONUS_BOMB1",  "BONUS_BOMB2", "BONUS_BOMB3", "BONUS_BOMB4",
                                         "BONUS_FLUIDS", "BONUS_MAGNET", "BONUS_ROW",   "BONUS_COL"};
    if (IsColourKind(kind))
        return Format("BRICK_%d", kind);
    if (kind >= BrickKind::Hammer && kind <= BrickKind::Column)
        return kBonus[kind - BrickKind::Hammer];
    if (IsStoneKind(kind))
        return Format("BRICK_STONE%d", kind - BrickKind::Stone1 + 1);
    if (IsStatueKind(kind))
        return Format("BRICK_STATUE%d", kind - BrickKind::Statue1 + 1);
    switch (kind) {
    case BrickKind::Lava: return "BRICK_LAVA";
    case BrickKind::Faller: return "BRICK_FALLER";
    case BrickKind::Skull: return "BRICK_SKULL";
    case BrickKind::AnyColour: return "BRICK_COLOR";
    default: return {};
    }
}

std::string SackImageName(int32_t colour)
{
    return colour >= 1 ? Format("BRICK_SACK_%d", colour) : std::string();
}

ButterflyImageNames GetButterflyImageNames(int32_t kind)
{
    if (!IsButterflyKind(kind))
        return {};
    // Kinds 10 to 18 become pictures 1 to 9: kind 12 gives BRICK_BUTTERFLY3_BODY.
    const int n = kind - 9;
    return {Format("BRICK_BUTTERFLY%d_BODY", n), Format("BRICK_BUTTERFLY%d_LEFT", n),
            Format("BRICK_BUTTERFLY%d_SHADOW", n)};
}

std::string BrickOverlayImageName(int32_t flagBit, int gridType, int variant)
{
    // Tested before the grid type, so the bow has its square name on hexagonal boards too.
    if (flagBit == BrickFlag::Bonus)
        return "BOARD_RECT_BOX_BOW";
    if (gridType != 1 && gridType != 2)
        return {};
    const std::string p = Prefix(gridType);
    switch (flagBit) {
    case BrickFlag::Chain1: return p + "CHAIN1";
    case BrickFlag::Chain2: return p + "CHAIN2";
    // The digit joins the stem, giving BOX11 or BOX12. Since each lookup draws again, a caller
    // that wants a steady picture has to keep the name.
    case BrickFlag::Box1: return p + Format("BOX1%d", Opal::RandRange(1, 2));
    case BrickFlag::Box2: return p + "BOX2";
    case BrickFlag::Box3: return p + "BOX3";
    case BrickFlag::Box4: return p + "BOX4";
    case BrickFlag::Locker1: return p + "LOCKER1";
    case BrickFlag::Locker2: return p + "LOCKER2";
    case BrickFlag::Ice1: return p + (variant >= 1 ? "FROZEN0" : "FROZEN1");
    case BrickFlag::Ice2: return p + "FROZEN2";
    default: return {};
    }
}

std::string CellImageName(int gridType, int cellLevel)
{
    if ((gridType != 1 && gridType != 2 && gridType != 3) || cellLevel < 1 || cellLevel > 4)
        return {};
    const std::string p = Prefix(gridType);
    // Level 1 is the plain cell and higher levels count puzzle layers from 1: level 3 on a square
    // board gives BOARD_RECT_CELL_PUZZLED2.
    return cellLevel == 1 ? p + "CELL" : p + Format("CELL_PUZZLED%d", cellLevel - 1);
}

std::string CellHighlightImageName(int gridType, int variant)
{
    const char* suffix = variant == 2 ? "2" : "";
    switch (gridType) {
    case 1: return std::string("BOARD_RECT_CELL_HIGHLIGHT") + suffix;
    case 2: return std::string("BOARD_HEX_CELL_HIGHLIGHT") + suffix;
    // Grid type 3 has no highlight name of its own and takes the hexagonal selector's, with the
    // same suffix.
    case 3: return std::string("BOARD_HEX_CELL_SELECTOR") + suffix;
    default: return {};
    }
}

std::string CellSelectorImageName(int gridType)
{
    if (gridType == 1)
        return "BOARD_RECT_CELL_SELECTOR";
    return gridType == 2 || gridType == 3 ? "BOARD_HEX_CELL_SELECTOR" : std::string();
}

std::string GroundBonusImageName(int32_t kind)
{
    if (kind >= BrickKind::Bomb1 && kind <= BrickKind::Bomb4)
        return Format("BOARD_RECT_GROUND_BONUS_BOMB%d", kind - 19);
    switch (kind) {
    case BrickKind::Fluids: return "BOARD_RECT_GROUND_BONUS_FLUIDS";
    case BrickKind::Magnet: return "BOARD_RECT_GROUND_BONUS_MAGNET";
    case BrickKind::Row: return "BOARD_RECT_GROUND_BONUS_ROW";
    case BrickKind::Column: return "BOARD_RECT_GROUND_BONUS_COL";
    default: return {};
    }
}

std::string GroundImageName(int gridType, int slot, int32_t groundFlags, int* variant)
{
    // Hands the drawn variant to the caller and passes it on. Slots that draw nothing don't call
    // it, so the caller's variable keeps its old value there.
    auto drawn = [variant](int v) {
        if (variant)
            *variant = v;
        return v;
    };
    // Slots 3, 4, 5, 6, 8 and 9 use the square names on every grid type.
    switch (slot) {
    case 3: return Format("BOARD_RECT_GROUND_GOLD%d", g_lastGoldVariant = drawn(Opal::RandRange(1, 2)));
    case 4: return Format("BOARD_RECT_GROUND_GOLD%d_FLY", g_lastGoldVariant);
    case 5: return Format("BOARD_RECT_GROUND_STONES%dA", drawn(Opal::RandRange(1, 2)));
    case 6: return Format("BOARD_RECT_GROUND_STONES%dB", drawn(Opal::RandRange(1, 2)));
    // Any of the bits 2, 4 and 8 selects the second picture: flags 4 give CRACKS2, flags 1 or 16
    // give CRACKS.
    case 8: return (groundFlags & 14) ? "BOARD_RECT_GROUND_CRACKS2" : "BOARD_RECT_GROUND_CRACKS";
    case 9: return Format("BOARD_RECT_GROUND_DETAILS%d", drawn(Opal::RandRange(1, 2)));
    default: break;
    }
    if (gridType != 1 && gridType != 2)
        return {};
    const bool square = gridType == 1;
    const std::string p = Prefix(gridType);
    switch (slot) {
    case 0: return p + "GROUND_GROUND";
    case 1: return p + Format("GROUND_LAVA%d", g_lastLavaVariant = drawn(Opal::RandRange(1, 3)));
    case 2: return p + Format("GROUND_LAVA%d_FIRE", g_lastLavaVariant);
    case 7: return p + "GROUND_STONES3";
    case 10: return p + (square ? "GROUND_EDGE_TOP" : "GROUND_EDGE_TOP1");
    // A square has a single top edge where a pointy-top hexagon has two, so this slot is empty on
    // square boards; slot 14 does the same for the bottom.
    case 11: return square ? std::string() : p + "GROUND_EDGE_TOP2";
    case 12: return p + "GROUND_EDGE_RIGHT";
    case 13: return p + (square ? "GROUND_EDGE_BOTTOM" : "GROUND_EDGE_BOTTOM1");
    case 14: return square ? std::string() : p + "GROUND_EDGE_BOTTOM2";
    case 15: return p + "GROUND_EDGE_LEFT";
    default: return {};
    }
}

std::string WallImageName(int gridType, int wallType)
{
    if (gridType != 1 && gridType != 2)
        return {};
    const std::string p = Prefix(gridType);
    return wallType == 1 ? p + "WALL" : p + "WALL2";
}
