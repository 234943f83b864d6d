/*
 * Adds up two independent grants, one set by the relaxed mode and one earned by long failing,
 * using only the arguments and the level's parameters.
 */
#include "game/gameplay/LevelAssists.h"

#include "game/level/LevelInfo.h"

namespace {

constexpr int kZenMoves = 50000;
constexpr int kZenSeconds = 18000;
constexpr int kSecondsPerStep = 900;
constexpr int kFailsBeforeHelp = 7;

}  // namespace

LevelAssists ComputeLevelAssists(const LevelInfo& info, int relaxedMode, int levelSeconds, int levelFails)
{
    LevelAssists a;
    const int moves = info.GetParam(LevelParam::Moves);
    const int seconds = info.GetParam(LevelParam::Seconds);
    if (relaxedMode == 1) {
        const bool hard = info.GetParam(LevelParam::Hardness) == 5;
        // Each division rounds down by itself: 25 moves on hardness 5 give 12 + 5 = 17.
        a.moves = moves / 2 + (hard ? moves / 5 : 0);
        a.seconds = seconds / 2 + (hard ? seconds / 5 : 0);
    } else if (relaxedMode == 2) {
        a.moves = kZenMoves;
        a.seconds = kZenSeconds;
    }
    // Only full steps count: 1900 seconds make k = 2, so from the eighth failure on 6 moves and 10
    // seconds are added to the mode's grant.
    const int k = levelSeconds / kSecondsPerStep;
    if (k > 0 && levelFails > kFailsBeforeHelp) {
        a.moves += 3 * k;
        a.seconds += 5 * k;
    }
    return a;
}
