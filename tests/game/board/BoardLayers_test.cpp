#include "game/board/BoardLayers.h"

#include <gtest/gtest.h>

#include "tests/support/game/BoardFixture.h"

using testsupport::AsciiBoard;

TEST(BoardLayers, WallsShowUnlessTheNeighbourIsCovered)
{
    AsciiBoard t;
    // (0,0): right walls of both types; (0,1): right wall next to ground;
    // (1,0): square-grid lower-left bits, which draw nothing.
    ASSERT_TRUE(
        t.Build(1, {"123", "456", "789"}, {"   ", " G ", "   "}, {{0, 0, 1 | 8 | 2}, {0, 1, 1}, {1, 0, 4 | 32}}));
    const auto walls = GetWallPlacements(t.board, 0, 0);
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].wallType, 1);  // bits 1 and 8: one wall, type-1 picture
    EXPECT_EQ(walls[0].position, Opal::Vector2(64, 32));
    EXPECT_FLOAT_EQ(walls[1].angle, 3.14159265f / 2.0f);
    EXPECT_TRUE(GetWallPlacements(t.board, 0, 1).empty());
    // Not drawn, but it still blocks.
    EXPECT_EQ(t.board.GetWallBetween({0, 1}, {1, 1}), 1);
    EXPECT_TRUE(GetWallPlacements(t.board, 1, 0).empty());
}

TEST(BoardLayers, HexWallsOnThreeSides)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(2, {"123", "456", "789"}, {}, {{1, 1, 1 | 16 | 32}}));
    const auto walls = GetWallPlacements(t.board, 1, 1);
    ASSERT_EQ(walls.size(), 3u);
    EXPECT_EQ(walls[1].wallType, 2);
    EXPECT_FLOAT_EQ(walls[1].angle, -3.14159265f / 3.0f);
    AsciiBoard flat;
    ASSERT_TRUE(flat.Build(3, {"123", "456"}, {}, {{1, 0, 1}}));
    EXPECT_TRUE(GetWallPlacements(flat.board, 1, 0).empty());
}

TEST(BoardLayers, GroundEdgesFaceOpenCellsTheBorderAndLava)
{
    AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"1234", "5678", "1234"}, {"GG W", " g  ", "    "}));
    // (0,0): left border, right neighbour ground: only the left edge.
    EXPECT_EQ(GetGroundEdgeSlots(t.board, 0, 0, 1), (std::vector<int>{15}));
    // (1,0): right neighbour open, top border, solid stone below.
    EXPECT_EQ(GetGroundEdgeSlots(t.board, 1, 0, 1), (std::vector<int>{12}));
    EXPECT_EQ(GetGroundEdgeSlots(t.board, 1, 0, 2), (std::vector<int>{10, 13}));
    // Solid stone and lava ground show no edges.
    EXPECT_TRUE(GetGroundEdgeSlots(t.board, 1, 1, 1).empty());
    EXPECT_TRUE(GetGroundEdgeSlots(t.board, 3, 0, 2).empty());
    // (0,0)'s bottom neighbour is open: a bottom edge.
    EXPECT_EQ(GetGroundEdgeSlots(t.board, 0, 0, 2), (std::vector<int>{10, 13}));
}
