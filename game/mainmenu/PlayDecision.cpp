/*
 * Tests the facts in a fixed order and returns at the first one that settles the outcome.
 */
#include "game/mainmenu/PlayDecision.h"

PlayOutcome DecidePlay(const PlayFacts& facts)
{
    if (!facts.developer_mode && !facts.has_hearts)
        return PlayOutcome::BuyHearts;
    if (facts.level_exists)
        return PlayOutcome::StartLevel;
    if (facts.store_active)
        return PlayOutcome::NoLevelsYet;
    return PlayOutcome::GameCompleted;
}
