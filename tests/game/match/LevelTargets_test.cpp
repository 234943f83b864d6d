/*
 * Builds LevelTargets from level parameters, a list of colours and statistics, then checks which
 * goals become active, how their progress is counted and which picture stands for each type. The
 * parameters decide what is asked for, while progress is read from the BoardStats object that the
 * tests keep changing after construction. A kind leads to a counter, and adding to that counter
 * has to show in the target views, the open-target check and the completion check.
 */
#include "game/match/LevelTargets.h"

#include <gtest/gtest.h>

#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace {

// Parameters that are not listed keep the LevelInfo defaults, which ask for no target.
LevelInfo MakeInfo(std::initializer_list<std::pair<int, int>> params)
{
    LevelInfo info;
    for (const auto& [index, value] : params)
        info.SetParam(index, value);
    return info;
}

}  // namespace

TEST(LevelTargets, TheFirstTwoAskedTargetsInTypeOrderAreActive)
{
    struct Case {
        const char* name;
        LevelInfo info;
        int first;
        int second;
    };
    // The third case lists its three parameters in reverse type order: faller and butterfly still
    // come first, and stone gets no slot.
    const Case cases[] = {
        {"none", MakeInfo({}), -1, -1},
        {"two colours", MakeInfo({{LevelParam::Collect1, 5}, {LevelParam::Collect2, 6}}), LevelTargetType::Collect1,
         LevelTargetType::Collect2},
        {"faller butterfly stone",
         MakeInfo({{LevelParam::CollectStone, 3}, {LevelParam::CollectButterfly, 2}, {LevelParam::CollectFaller, 1}}),
         LevelTargetType::Faller, LevelTargetType::Butterfly},
        {"cells only", MakeInfo({{LevelParam::Solidity, 9}}), LevelTargetType::Cells, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardStats stats;
        LevelTargets targets(c.info, {3, 5, 7}, stats);
        LevelTargetView t1;
        LevelTargetView t2;
        EXPECT_EQ(targets.GetTarget1(&t1), c.first >= 0);
        EXPECT_EQ(targets.GetTarget2(&t2), c.second >= 0);
        // The view is read even when the call returned false; its type must then be -1.
        EXPECT_EQ(t1.type, c.first);
        EXPECT_EQ(t2.type, c.second);
        if (c.second < 0) {
            // No second target: 0, 0, 0 and -1.
            EXPECT_EQ(t2.required, 0);
            EXPECT_EQ(t2.collected, 0);
            EXPECT_EQ(t2.kind, 0);
            EXPECT_EQ(t2.counter, -1);
        }
        // A level that asks for nothing is done from the start, while one asked target with empty
        // statistics keeps it open.
        EXPECT_EQ(targets.AreAllDone(), c.first < 0);
    }
}

TEST(LevelTargets, KindsCountStrictlyUntilTheTargetIsReached)
{
    BoardStats stats;
    LevelTargets targets(MakeInfo({{LevelParam::Collect1, 2}, {LevelParam::CollectButterfly, 1}}), {3, 5}, stats);
    EXPECT_EQ(targets.GetStatForKind(3), BoardStat::Target1);
    EXPECT_TRUE(targets.IsOpenTargetKind(3));
    // Colour 5 is in the list, but Collect2 is not asked for, so its bricks serve no target.
    EXPECT_FALSE(targets.IsOpenTargetKind(5));
    EXPECT_EQ(targets.GetStatForKind(3 + 9), BoardStat::Butterflies) << "a butterfly of the colour is a butterfly";
    EXPECT_FALSE(targets.IsOpenTargetKind(42 + 3)) << "a brick in a sack is not its colour";
    EXPECT_EQ(targets.GetStatForKind(16), BoardStat::Butterflies);
    EXPECT_TRUE(targets.IsOpenTargetKind(10));
    EXPECT_FALSE(targets.IsOpenTargetKind(0));

    stats.Add(BoardStat::Target1, 2);
    EXPECT_FALSE(targets.IsOpenTargetKind(3));
    EXPECT_EQ(targets.GetStatForKind(3), BoardStat::Target1) << "the counter is named whatever the progress";
    // The colour stands at 2 of 2, but the butterfly target is still at 0 of 1.
    EXPECT_FALSE(targets.AreAllDone());
    stats.Add(BoardStat::Butterflies, 1);
    EXPECT_TRUE(targets.AreAllDone());
    LevelTargetView t1;
    LevelTargetView t2;
    ASSERT_TRUE(targets.GetTarget1(&t1));
    ASSERT_TRUE(targets.GetTarget2(&t2));
    // Butterflies precede colours in type order, so they take the first slot although Collect1 was
    // listed first. Their view reports kind 41 whatever the butterfly's colour.
    EXPECT_EQ(t1.kind, 41);
    EXPECT_EQ(t2.required, 2);
    EXPECT_EQ(t2.collected, 2);
    EXPECT_EQ(t2.kind, 3);
}

TEST(LevelTargets, BombTargetsReadTheFiredBombCounters)
{
    BoardStats stats;
    LevelTargets targets(MakeInfo({{LevelParam::CollectBomb1, 1}, {LevelParam::CollectBomb2, 1}}), {1, 2}, stats);
    LevelTargetView t1;
    LevelTargetView t2;
    ASSERT_TRUE(targets.GetTarget1(&t1));
    ASSERT_TRUE(targets.GetTarget2(&t2));
    EXPECT_EQ(t1.counter, BoardStat::FieldBomb1);
    EXPECT_EQ(t2.counter, BoardStat::FieldBomb1 + 1);
    // The bonus numbers 2 and 3 have to raise the two neighbouring counters named above, one for
    // each bomb target.
    stats.CountBonus(2, false);
    stats.CountBonus(3, false);
    EXPECT_TRUE(targets.AreAllDone());
}

namespace {

// Answers every name with an empty image and records the names asked for.
class NameRecordingLibrary : public Opal::ImageLibrary {
public:
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        // Stored as a std::string, so the record does not depend on the lifetime of the KString
        // passed in.
        asked.push_back(name.c_str());
        return {};
    }
    std::vector<std::string> asked;
};

}  // namespace

TEST(LevelTargets, EachTargetTypeShowsItsOwnIcon)
{
    struct Case {
        int type;
        int grid;
        const char* icon;
    };
    // Just the cell target varies with the grid, where types 2 and 3 share a picture. The colour
    // pictures take their number from the colour list, so 3 and 5 give BRICK_3 and BRICK_5. Count
    // and -1 stand for types outside the range.
    const Case cases[] = {
        {LevelTargetType::Cells, 1, "UI_LABEL_COLLECT_CELLS_RECT"},
        {LevelTargetType::Cells, 2, "UI_LABEL_COLLECT_CELLS_HEX"},
        {LevelTargetType::Cells, 3, "UI_LABEL_COLLECT_CELLS_HEX"},
        {LevelTargetType::Faller, 1, "UI_LABEL_COLLECT_FALLER"},
        {LevelTargetType::Gold, 1, "UI_LABEL_COLLECT_GOLD"},
        {LevelTargetType::Butterfly, 2, "UI_LABEL_COLLECT_BUTTERFLY"},
        {LevelTargetType::Collect1, 1, "BRICK_3"},
        {LevelTargetType::Collect2, 2, "BRICK_5"},
        {LevelTargetType::Stone, 1, "BRICK_STONE1"},
        {LevelTargetType::Lava, 1, "BRICK_LAVA"},
        {LevelTargetType::Bomb1, 1, "UI_LABEL_COLLECT_BOMB1"},
        {LevelTargetType::Bomb2, 1, "UI_LABEL_COLLECT_BOMB2"},
        {LevelTargetType::Count, 1, ""},
        {-1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " grid " << c.grid);
        BoardStats stats;
        LevelTargets targets(MakeInfo({{LevelParam::GridType, c.grid}}), {3, 5}, stats);
        // No target is asked for here, so the name depends on the type passed in and not on the
        // active targets.
        EXPECT_EQ(targets.GetIconName(c.type), c.icon);
        NameRecordingLibrary library;
        EXPECT_EQ(targets.GetIcon(c.type, library).Get(), nullptr);
        // An empty name must not reach the library: such types leave the record empty, the others
        // cause exactly one request.
        EXPECT_EQ(library.asked, *c.icon ? std::vector<std::string>{c.icon} : std::vector<std::string>{});
    }
    BoardStats stats;
    // Collect2 needs the second entry of the colour list, which has one entry here.
    LevelTargets oneColour(MakeInfo({{LevelParam::Collect2, 4}}), {3}, stats);
    EXPECT_EQ(oneColour.GetIconName(LevelTargetType::Collect2), "") << "no second colour, no picture";
}
