// The board's jolt: which bonuses shake it, how far it leans and shrinks,
// and how it comes back to rest.

#include "game/matchview/BoardShake.h"

#include <gtest/gtest.h>

TEST(BoardShake, OnlyTheBigBombsShake)
{
    const float expected[] = {0.0f, 0.0f, 0.0f, 1.5f, 2.0f, 4.0f, 0.0f, 0.0f};
    for (int id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FLOAT_EQ(BoardShake::StrengthOf(id), expected[id]);
    }
}

TEST(BoardShake, LeansShrinksAndComesBack)
{
    BoardShake s;
    s.Start({400.0f, -80.0f}, 4.0f);
    EXPECT_TRUE(s.IsActive());
    // Full lean at 30 % of 0.35 s: distance / 40 x strength, 98 %.
    s.Update(0.105f);
    EXPECT_NEAR(s.GetOffset().x, 40.0f, 0.2f);
    EXPECT_NEAR(s.GetOffset().y, -8.0f, 0.05f);
    EXPECT_NEAR(s.GetScale(), 0.98f, 1e-3f);
    // Halfway back.
    s.Update(0.1f);
    EXPECT_GT(s.GetOffset().x, 0.0f);
    EXPECT_LT(s.GetOffset().x, 40.0f);
    // A new jolt starts from where this one has got to.
    const float from = s.GetOffset().x;
    s.Start({0.0f, 0.0f}, 1.5f);
    s.Update(0.001f);
    EXPECT_NEAR(s.GetOffset().x, from, from * 0.05f);
    s.Update(0.4f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(s.GetOffset().x, 0.0f);
    EXPECT_EQ(s.GetScale(), 1.0f);
}
