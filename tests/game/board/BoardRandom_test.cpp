#include "game/board/BoardRandom.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/board/RefillChoice.h"
#include "game/level/LevelInfo.h"
#include "tests/support/game/BoardFixture.h"

TEST(BoardRandom, PickWeightedKindBoundaries)
{
    // r * 2.5 decides: up to 1.0 gives kind 1, up to 2.0 kind 2, above kind 30.
    const WeightTable table{{1, 1.0f}, {2, 1.0f}, {30, 0.5f}};
    int seen[3] = {};
    SeedBoardRandom(7);
    for (int i = 0; i < 5000; ++i) {
        Opal::MersenneTwister copy = BoardRandom();
        const float r = copy.NextFloat(1.0f) * 2.5f;
        const int32_t k = PickWeightedKind(table);
        SCOPED_TRACE(r);
        if (r <= 1.0f)
            ASSERT_EQ(k, 1);
        else if (r <= 2.0f)
            ASSERT_EQ(k, 2);
        else
            ASSERT_EQ(k, 30);
        ++seen[k == 1 ? 0 : (k == 2 ? 1 : 2)];
    }
    EXPECT_GT(seen[2], 700);
    EXPECT_LT(seen[2], 1300);
    EXPECT_EQ(PickWeightedKind({}), 0);
}

TEST(BoardRandom, OneSeedRepeatsEveryOperation)
{
    auto run = [] {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) {
            v.push_back(BoardRandomRange(9, -3));
            v.push_back(BoardRandomIndex(7));
            v.push_back(BoardRandomChance(0.5f));
            v.push_back(BoardRandomSign());
            v.push_back(PickWeightedKind({{1, 1.0f}, {5, 2.0f}}));
        }
        return v;
    };
    SeedBoardRandom(99);
    const std::vector<int> first = run();
    SeedBoardRandom(99);
    EXPECT_EQ(run(), first);
    SeedBoardRandom(100);
    EXPECT_NE(run(), first);
    for (int i = 0; i < 200; ++i) {
        const int v = BoardRandomRange(9, -3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 9);
    }
    EXPECT_EQ(BoardRandomRange(4, 4), 4);
    EXPECT_EQ(BoardRandomIndex(0), 0);
}

TEST(RefillChoice, WeightsFollowTheLevel)
{
    LevelInfo info;
    // Slot 2 never (weight 0 counts as 100, so use a tiny weight on slot 1).
    info.SetParam(LevelParam::Probability1, 1);
    info.SetParam(LevelParam::GenerateStone, 4);   // weight 1.0
    info.SetParam(LevelParam::GenerateSacks, 20);  // chance 1.0
    const std::vector<int32_t> colours{6, 2};
    SeedBoardRandom(3);
    int counts[64] = {};
    for (int i = 0; i < 3000; ++i) {
        int32_t kind = -1;
        int32_t sack = -1;
        ChooseRefillKind(info, colours, RefillState{}, kind, sack);
        ASSERT_TRUE(kind == 6 || kind == 2 || kind == 30) << kind;
        ASSERT_TRUE(sack == 6 || sack == 2) << sack;
        ++counts[kind];
    }
    // Weights 0.01, 1.0 and 1.0.
    EXPECT_LT(counts[6], 100);
    EXPECT_GT(counts[2], 1200);
    EXPECT_GT(counts[30], 1200);

    // Fallers join only while the board and the target want more.
    LevelInfo fallers;
    fallers.SetParam(LevelParam::CollectFaller, 5);
    fallers.SetParam(LevelParam::FieldFallers, 2);
    auto fallerSeen = [&](RefillState s) {
        for (int i = 0; i < 400; ++i) {
            int32_t kind = 0;
            int32_t sack = 0;
            ChooseRefillKind(fallers, {1}, s, kind, sack);
            if (kind == 35)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(fallerSeen({0, 0}));
    EXPECT_FALSE(fallerSeen({2, 0}));  // enough on the field
    EXPECT_FALSE(fallerSeen({1, 4}));  // target reached with the one on the field
}

TEST(BoardRandom, AWeightTableKeepsItsKindsInOrderWithoutTheHeap)
{
    WeightTable table;
    table[30] = 0.5f;
    table[2] = 1.0f;
    table[9] += 2.0f;
    table[2] += 1.0f;
    std::vector<std::pair<int32_t, float>> seen(table.begin(), table.end());
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, float>>{{2, 2.0f}, {9, 2.0f}, {30, 0.5f}}));
    for (int32_t kind = 100; kind < 100 + int32_t(WeightTable::kCapacity); ++kind)
        table[kind] = 1.0f;
    EXPECT_EQ(table.size(), WeightTable::kCapacity) << "kinds beyond the capacity are not kept";
    EXPECT_EQ(table.begin()->first, 2);
}

TEST(RefillChoice, AQuietRefillGivesNoColourThatLinesUp)
{
    // The spawn cell (0, 0) lines up colour 1 to its right and colour 2
    // below it; colour 3 is the one that starts nothing.
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"0114", "2334", "2545"}));
    const LevelInfo info;
    const std::vector<int32_t> colours{1, 2, 3};
    RefillState quiet;
    quiet.quietBoard = &t.board;
    quiet.column = 0;
    quiet.row = 0;
    SeedBoardRandom(5);
    int lining = 0;
    for (int i = 0; i < 300; ++i) {
        int32_t kind = 0;
        int32_t sack = 0;
        ChooseRefillKind(info, colours, quiet, kind, sack);
        ASSERT_EQ(kind, 3);
        ChooseRefillKind(info, colours, RefillState{}, kind, sack);
        lining += kind != 3;
    }
    EXPECT_GT(lining, 100) << "an ordinary refill draws every colour";
    // When every colour would line up, the refill still gives one.
    for (int i = 0; i < 50; ++i) {
        int32_t kind = 0;
        int32_t sack = 0;
        ChooseRefillKind(info, {1, 2}, quiet, kind, sack);
        ASSERT_TRUE(kind == 1 || kind == 2) << kind;
    }
}
