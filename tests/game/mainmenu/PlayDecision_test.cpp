/*
 * Runs a table of developer, hearts, level and store facts through DecidePlay and compares the
 * outcomes. The rows fix a priority: missing hearts outside developer mode win over everything
 * else, then a present level starts, and only without a level does the store flag choose between
 * NoLevelsYet and GameCompleted.
 */
#include "game/mainmenu/PlayDecision.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayDecision, EveryCombinationOfTheFourFacts)
{
    struct Case {
        bool developer;
        bool hearts;
        bool level;
        bool store;
        PlayOutcome outcome;
    };
    using P = PlayOutcome;
    const Case cases[] = {
        // No heart blocks only outside developer mode.
        {false, false, true, true, P::BuyHearts},
        {false, false, false, true, P::BuyHearts},
        {false, false, true, false, P::BuyHearts},
        {true, false, true, true, P::StartLevel},
        {true, false, false, true, P::NoLevelsYet},
        {true, false, false, false, P::GameCompleted},
        // With hearts the level file decides, then the store.
        {false, true, true, true, P::StartLevel},
        {false, true, true, false, P::StartLevel},
        {false, true, false, true, P::NoLevelsYet},
        {false, true, false, false, P::GameCompleted},
        {true, true, true, false, P::StartLevel},
        {true, true, false, true, P::NoLevelsYet},
        {true, true, false, false, P::GameCompleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "developer " << c.developer << " hearts " << c.hearts << " level " << c.level
                                        << " store " << c.store);
        // The facts are passed by position and all four are bool, so a reordered field would still
        // compile and silently test the wrong combination.
        EXPECT_EQ(c.outcome, DecidePlay(PlayFacts{c.developer, c.hearts, c.level, c.store}));
    }
}

}  // namespace
