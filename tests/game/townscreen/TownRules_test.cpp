/*
 * Checks the town screen's decisions that need no screen: which object fills which numbered slot,
 * which building each dock slot offers, what happens at a given tick, how keys and paths are
 * spelled, and which offer the computer player picks. Most tests walk a table of cases and compare
 * one function's answer with the expected value. Where input is refused, a LogCapture created
 * before the call also checks the line that says so.
 */
#include "game/townscreen/TownRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "tests/support/log/LogCapture.h"

namespace {

class NamedObjects {
public:
    explicit NamedObjects(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // Each object has its own allocation, so the plain pointers in `list` stay valid while
            // `owned` grows. They last as long as this NamedObjects does.
            owned.push_back(std::make_unique<OpalAnimation::DisplayObject>());
            owned.back()->SetName(name.c_str());
            list.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<OpalAnimation::DisplayObject>> owned;
    std::vector<OpalAnimation::DisplayObject*> list;
};

}  // namespace

TEST(TownRulesTest, ObjectsFillTheSlotOfTheirNumberAndOthersAreSkippedWithALogLine)
{
    testsupport::LogCapture log;
    NamedObjects objects(
        {"Building_03", "Building_01", "Building_9", "Building_1", "Building_x", "Build", "Building_02"});
    // Seven names give seven slots, and number n fills slot n - 1. Building_01 comes before
    // Building_1, so the first one keeps slot 0 and the later one is logged as a repeat; 9 lies
    // outside 1 to 7.
    const std::vector<OpalAnimation::DisplayObject*> slots = IndexByNameNumber(objects.list, "building");
    ASSERT_EQ(slots.size(), 7u);
    EXPECT_EQ(slots[0], objects.list[1]);
    EXPECT_EQ(slots[1], objects.list[6]);
    EXPECT_EQ(slots[2], objects.list[0]);
    for (std::size_t i = 3; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], nullptr) << i;
    EXPECT_TRUE(log.contains("building 'Building_9' has no number from 1 to 7"));
    EXPECT_TRUE(log.contains("building 'Building_1' repeats number 1"));
    EXPECT_TRUE(log.contains("building 'Building_x' has no number"));
    EXPECT_TRUE(log.contains("building 'Build' has no number"));
}

TEST(TownRulesTest, DockSlotsTakeTheSavedOrderThenTheirOwnBuilding)
{
    testsupport::LogCapture log;
    struct Case {
        const char* what;
        int items;
        int buildings;
        std::vector<int> saved;
        std::vector<int> order;
    };
    // The rows agree on this order: valid saved entries keep their slots, then the remaining slots
    // take the lowest buildings still free, and -1 when none is left. With {2, 2, 0} the second 2
    // is refused, slot 2 keeps 0, and so slot 1 gets 1. A saved -1 stays an empty slot.
    const Case cases[] = {
        {"fresh", 5, 5, {}, {0, 1, 2, 3, 4}},
        {"three saved of five", 5, 5, {2, 0, 1}, {2, 0, 1, 3, 4}},
        {"more slots than buildings", 4, 2, {}, {0, 1, -1, -1}},
        {"an empty slot saved", 3, 2, {1, -1, 0}, {1, -1, 0}},
        {"outside the buildings", 3, 3, {0, 7, -3}, {0, 1, 2}},
        {"a building twice", 3, 3, {2, 2, 0}, {2, 1, 0}},
        {"a saved building an earlier default took", 3, 3, {1}, {1, 0, 2}},
        {"an older, longer record", 2, 2, {1, 0, 2}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResolveDockOrder(c.items, c.buildings, c.saved), c.order);
    }
    EXPECT_TRUE(log.contains("saved dock slot 1 names building 7; skipped"));
    EXPECT_TRUE(log.contains("saved dock slot 2 names building -3; skipped"));
    EXPECT_TRUE(log.contains("saved dock slot 1 names building 2; skipped"));
}

TEST(TownRulesTest, TimedHintsAtTickHundredAndThePlayArrowEvery2500TicksFrom1000)
{
    using A = TownTickAction;
    struct Case {
        int tick;
        bool hint3;
        bool hint4;
        int affordable;
        A action;
    };
    // The last number before the action is the affordable item, -1 for none. The tick 100 hints
    // need item 0 to be affordable, and the two flags decide between the first hint, the second
    // and none. The arrow needs -1 and a tick of 1000 plus a multiple of 2500: 1000, 3500, 6000.
    const Case cases[] = {
        {100, false, false, 0, A::HintBuilding}, {100, true, false, 0, A::HintBuilding2},
        {100, true, true, 0, A::None},           {100, false, false, 1, A::None},
        {100, false, false, -1, A::None},        {99, false, false, 0, A::None},
        {1000, false, false, -1, A::ArrowPlay},  {1000, false, false, 0, A::None},
        {2000, false, false, -1, A::None},       {3500, true, true, -1, A::ArrowPlay},
        {6000, true, true, -1, A::ArrowPlay},    {6001, true, true, -1, A::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(DecideTownTick(c.tick, c.hint3, c.hint4, c.affordable), c.action);
    }
    EXPECT_TRUE(IsTownTickOfInterest(100));
    EXPECT_FALSE(IsTownTickOfInterest(700));
}

TEST(TownRulesTest, KeysAndPathsOfATown)
{
    // The name key takes the number as it is, while the content path pads it to two digits.
    EXPECT_EQ(std::string(IslandNameKey(2).c_str()), "island2_name");
    EXPECT_EQ(std::string(TownContentPath(1).c_str()), "screens/town/01/town");
    EXPECT_EQ(std::string(TownContentPath(12).c_str()), "screens/town/12/town");
}

TEST(TownRulesTest, TheComputerPlayerBuysTheCheapestOfferTheStarsPayTheFirstAmongEquals)
{
    auto offer = [](int building, int stars) {
        TownPriceEntry entry;
        entry.building = building;
        entry.stars = stars;
        return entry;
    };
    const TownPriceEntry empty;  // a finished building's slot
    struct Case {
        std::vector<TownPriceEntry> offers;
        int stars;
        int expected;
    };
    // In the first row two offers cost 2 stars and the earlier one wins. An offer costing exactly
    // the stars held can be bought, empty slots are passed over, and -1 means nothing can be
    // bought.
    const Case cases[] = {
        {{offer(0, 3), offer(1, 2), offer(2, 2)}, 5, 1},
        {{offer(0, 3), offer(1, 2), offer(2, 2)}, 2, 1},
        {{offer(0, 3), offer(1, 2)}, 1, -1},
        {{empty, offer(1, 4)}, 4, 1},
        {{empty, empty}, 99, -1},
        {{}, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCheapestOffer(c.offers, c.stars), c.expected) << c.stars << " stars";
}
