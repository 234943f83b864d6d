/*
 * Checks the mapping between bonus ids and brick kinds, where 0 is the answer for values without a
 * counterpart.
 */
#include "game/match/BonusIds.h"

#include <gtest/gtest.h>

TEST(BonusIds, KindsAndIdsTranslateBothWaysExceptTheHammerBrick)
{
    for (int id : {2, 3, 4, 5, 6, 8, 9, 10}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(BonusIdFromBrickKind(BrickKindFromBonusId(id)), id);
    }
    // Id 1 gives kind 19, but 19 gives 0, so the round-trip loop omits it.
    EXPECT_EQ(BrickKindFromBonusId(1), 19);
    EXPECT_EQ(BonusIdFromBrickKind(19), 0);
    for (int id : {0, 7, 11, 12, 17, 18, -1})
        EXPECT_EQ(BrickKindFromBonusId(id), 0) << id;
    for (int kind : {0, 1, 28, 29, 30, 41})
        EXPECT_EQ(BonusIdFromBrickKind(kind), 0) << kind;
}
