/*
 * Checks that prices and extras come from properties numbered by the purchase, with fallbacks for
 * unset ones.
 */
#include "game/gameplay/GameplayPrices.h"

#include <gtest/gtest.h>

#include "sources/opal/properties/Properties.h"
#include "tests/support/opal/TestLayoutServices.h"

TEST(GameplayPrices, ContinuesArePricedByHowManyWereBought)
{
    testsupport::TestLayoutServices layout;
    layout.properties.SetInteger("Continue_Price1", 100);
    layout.properties.SetInteger("Continue_Price2", 250);
    layout.properties.SetInteger("Continue_Price3", 500);
    layout.properties.SetInteger("Continue_Price4", 900);
    layout.properties.SetInteger("Continue_Moves2", 7);
    layout.properties.SetInteger("Continue_Seconds4", 30);
    // Count 0 reads Continue_Price1 and count 3 reads Continue_Price4; higher counts stay at the
    // fourth.
    const int prices[] = {100, 250, 500, 900, 900, 900};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(GetContinuePrice(c), prices[c]) << c;
    // A negative count is priced like the last step, not the first.
    EXPECT_EQ(GetContinuePrice(-1), 900);
    EXPECT_EQ(GetContinueMoves(1), 7);
    EXPECT_EQ(GetContinueMoves(0), 10) << "the default";
    EXPECT_EQ(GetContinueSeconds(7), 30);
    layout.properties.SetInteger("BonusBomb2_Price", 1000);
    EXPECT_EQ(GetBonusPrice("BonusBomb2"), 1000);
    // BonusHammer_Price is not set here, so 1000 is the fallback.
    EXPECT_EQ(GetBonusPrice("BonusHammer"), 1000);
}
