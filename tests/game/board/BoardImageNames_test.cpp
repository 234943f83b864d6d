/*
 * Checks the functions that turn board codes (brick kinds, overlay bits, grid types, ground kinds)
 * into image names. An empty name means there is nothing to draw, so codes without a picture are
 * tested beside those that have one.
 */
#include "game/board/BoardImageNames.h"

#include <gtest/gtest.h>

TEST(BoardImageNames, Bricks)
{
    struct Case {
        int kind;
        const char* name;
    };
    // The kinds aren't contiguous: 12, 28 and 40 lie in gaps and must give an empty name, not a
    // neighbour's picture.
    const Case cases[] = {
        {3, "BRICK_3"},
        {19, "BONUS_HAMMER"},
        {23, "BONUS_BOMB4"},
        {27, "BONUS_COL"},
        {28, ""},
        {31, "BRICK_STONE2"},
        {34, "BRICK_LAVA"},
        {36, "BRICK_SKULL"},
        {39, "BRICK_STATUE3"},
        {40, ""},
        {42, "BRICK_COLOR"},
        {12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(BrickImageName(c.kind), c.name);
    }
    EXPECT_EQ(SackImageName(4), "BRICK_SACK_4");
    EXPECT_EQ(SackImageName(0), "");
    EXPECT_EQ(GetButterflyImageNames(12).wing, "BRICK_BUTTERFLY3_LEFT");
    EXPECT_EQ(GetButterflyImageNames(3).body, "");
}

TEST(BoardImageNames, OverlaysFollowTheGridType)
{
    // The second argument is the grid type: 1 takes RECT pictures, 2 takes HEX ones. For bit 512
    // the third argument picks the picture: 1 gives FROZEN0, 0 gives FROZEN1.
    EXPECT_EQ(BrickOverlayImageName(2, 1, 0), "BOARD_RECT_CHAIN1");
    EXPECT_EQ(BrickOverlayImageName(256, 2, 0), "BOARD_HEX_LOCKER2");
    EXPECT_EQ(BrickOverlayImageName(512, 1, 1), "BOARD_RECT_FROZEN0");
    EXPECT_EQ(BrickOverlayImageName(512, 1, 0), "BOARD_RECT_FROZEN1");
    // Two pictures are valid for this box, so either is accepted.
    const std::string box = BrickOverlayImageName(8, 1, 0);
    EXPECT_TRUE(box == "BOARD_RECT_BOX11" || box == "BOARD_RECT_BOX12") << box;
    // Flat-top grids have no overlays except the bow.
    EXPECT_EQ(BrickOverlayImageName(2, 3, 0), "");
    EXPECT_EQ(BrickOverlayImageName(1, 3, 0), "BOARD_RECT_BOX_BOW");
    // Flat-top cells, type 3, do have pictures and share the HEX names, unlike their overlays and
    // walls.
    EXPECT_EQ(CellImageName(3, 2), "BOARD_HEX_CELL_PUZZLED1");
    EXPECT_EQ(CellImageName(1, 5), "");
    EXPECT_EQ(CellSelectorImageName(3), "BOARD_HEX_CELL_SELECTOR");
    EXPECT_EQ(CellHighlightImageName(3, 2), "BOARD_HEX_CELL_SELECTOR2");
    EXPECT_EQ(WallImageName(3, 1), "");
    EXPECT_EQ(WallImageName(2, 2), "BOARD_HEX_WALL2");
}

TEST(BoardImageNames, GoldAndItsFlyingCopyShareTheVariant)
{
    // Repeated because the variant may differ between rounds; what must hold is that both names of
    // a pair agree within one round.
    for (int i = 0; i < 20; ++i) {
        int variant = 0;
        // The variant comes back through the pointer and is the number at the end of the name.
        // Gold uses the RECT picture on a hex grid too.
        const std::string gold = GroundImageName(2, 3, 0, &variant);
        EXPECT_EQ(GroundImageName(2, 4, 0), gold + "_FLY");
        EXPECT_EQ(gold, "BOARD_RECT_GROUND_GOLD" + std::to_string(variant));
        const std::string lava = GroundImageName(1, 1, 0);
        EXPECT_EQ(GroundImageName(1, 2, 0), lava + "_FIRE");
    }
    // For ground kind 8 the third argument selects the crack picture: 4 gives CRACKS2, 1 gives
    // CRACKS.
    EXPECT_EQ(GroundImageName(1, 8, 4), "BOARD_RECT_GROUND_CRACKS2");
    EXPECT_EQ(GroundImageName(1, 8, 1), "BOARD_RECT_GROUND_CRACKS");
    EXPECT_EQ(GroundImageName(1, 11, 0), "");
    EXPECT_EQ(GroundImageName(2, 11, 0), "BOARD_HEX_GROUND_EDGE_TOP2");
    EXPECT_EQ(GroundImageName(3, 0, 0), "");
    EXPECT_EQ(GroundBonusImageName(21), "BOARD_RECT_GROUND_BONUS_BOMB2");
    EXPECT_EQ(GroundBonusImageName(19), "");
}
