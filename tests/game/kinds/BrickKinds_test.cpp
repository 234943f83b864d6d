#include "game/kinds/BrickKinds.h"

#include <gtest/gtest.h>

TEST(BrickKinds, KindsMatchTable)
{
    struct Case {
        int a;
        int b;
        bool strict;
        bool expected;
    };
    const Case cases[] = {
        {3, 3, true, true},                                                     // equal kinds
        {3, 12, false, true},                                                   // colour and its butterfly
        {12, 3, false, true},                                                   // either order
        {3, 12, true, false},                                                   // not strictly
        {3, 13, false, false},                                                  // another colour's butterfly
        {41, 15, true, true},                                                   // any butterfly, also strictly
        {15, 41, false, true}, {41, 3, false, false},                           // but not a plain colour
        {45, 3, false, true},                                                   // sack of colour 3 with colour 3
        {3, 45, false, true},  {45, 12, false, true},                           // sack of colour 3 with its butterfly
        {45, 4, false, false}, {45, 3, true, false},   {45, 46, false, false},  // two different sacks
        {30, 33, false, true},                                                  // stones of any level
        {30, 33, true, false}, {34, 30, false, false},                          // lava is no stone
        {0, 1, false, false},  {19, 20, false, false}, {42, 3, false, false},   // "any colour" has no rule of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << (c.strict ? " strict" : " loose"));
        EXPECT_EQ(BrickKindsMatch(c.a, c.b, c.strict), c.expected);
    }
}

TEST(BrickKinds, LowestBitOfAFamilyDecidesTheLevel)
{
    EXPECT_EQ(GetBoxLevel(8 | 16), 1);
    EXPECT_EQ(GetBoxLevel(64), 4);
    EXPECT_EQ(GetBoxLevel(32 | 64), 3);
    EXPECT_EQ(GetFrozenLevel(512 | 1024), 1);
    EXPECT_EQ(GetFrozenLevel(1024), 2);
    EXPECT_EQ(GetChainLevel(4), 2);
    EXPECT_EQ(GetLockerLevel(256), 2);
    EXPECT_EQ(GetLockerLevel(2), 0);
    EXPECT_EQ(GetStatueLevel(38), 2);
    EXPECT_EQ(GetStatueLevel(40), 0);
}

TEST(BrickKinds, BlockersDecideWhatMayMoveSwapOrMatch)
{
    struct Case {
        int kind;
        int flags;
        bool matchable;
        bool swappable;
        bool movable;
    };
    const Case cases[] = {
        {3, 0, true, true, true},
        {3, BrickFlag::Chain1, false, false, true},  // chained: movable only
        {3, BrickFlag::Box2, true, true, false},     // boxed: swappable, not movable
        {3, BrickFlag::Locker1, true, false, false},
        {3, BrickFlag::Ice2, false, true, false},
        {38, 0, false, false, false},  // statue
        {40, 0, false, true, false},   // placeholder
        {36, 0, true, true, true},     // skull
        {12, 0, true, true, true},     // butterfly
        {19, 0, false, true, true},    // bonus
        {30, 0, false, true, true},    // stone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags);
        EXPECT_EQ(IsMatchableBrick(c.kind, c.flags), c.matchable);
        EXPECT_EQ(IsSwappableBrick(c.kind, c.flags), c.swappable);
        EXPECT_EQ(IsMovableBrick(c.kind, c.flags), c.movable);
    }
}
