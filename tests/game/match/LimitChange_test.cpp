// The limit changes of skull groups and escaped butterflies.

#include <gtest/gtest.h>

#include "game/kinds/BrickKinds.h"
#include "game/match/LimitChange.h"

TEST(LimitChange, SkullsHalveOrDoubleAndAnEscapedButterflyTakesEverything)
{
    struct Case {
        int left;
        int32_t kind;
        int size;
        // Signed amount to add to what is left, so -13 with 13 left leaves 0.
        int change;
    };
    // Three skulls take half, rounded down: 13 / 2 = 6, and 1 / 2 = 0 changes nothing. Groups of
    // four to six add the amount left once more.
    const Case cases[] = {
        {13, BrickKind::Skull, 3, -6},           {14, BrickKind::Skull, 3, -7},       {1, BrickKind::Skull, 3, 0},
        {13, BrickKind::Skull, 4, 13},           {9, BrickKind::Skull, 6, 9},         {0, BrickKind::Skull, 5, 0},
        {13, BrickKind::ButterflyFirst, 0, -13}, {0, BrickKind::ButterflyLast, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " kind " << c.kind << " size " << c.size);
        EXPECT_EQ(LimitChange(c.left, c.kind, c.size), c.change);
    }
}
