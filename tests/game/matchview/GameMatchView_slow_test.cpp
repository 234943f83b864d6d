// A whole level played by the computer player in the program's own
// configuration (real effect layers, the program's factory, the bonuses),
// headless but drawn every frame: the same seeds give the same event log,
// and no effect outlives the level.

#include "game/matchview/GameMatchView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/ProgramScreen.h"

namespace {

using testsupport::ProgramScreen;

// Random colours under blockers of every kind, with bonus bricks to fire.
const std::vector<std::string> kRows = {
    "AAAAAAAAAAAAA", "AAAAAAAAAAAAA", "AARAAAAAAACAA", "AAAAAAFAAAAAA", "AAAAAAAAAAAAA",
    "AAAAAMAAAAAAA", "AAAAAAAABAAAA", "AAAAAAAAAAAAA", "AAAAAAAAAAAAA", "AAAAAAAAAAAAA",
};
const std::vector<std::string> kOverlay = {
    ".............", "..c.....c....", ".............", ".....I.......", "..X......X...",
    ".............", "...2..2..2...", "....G....G...", "..L..........", ".............",
};

struct Played {
    std::vector<std::string> events;
    int steps = 0;
    bool ended = false;
    bool idleAtEnd = false;
    bool idleAfterNextStart = false;
};

Played Play(int seed)
{
    Opal::SeedRand(seed);
    Opal::OpalSRand(uint32_t(seed));
    ProgramScreen p;
    Played r;
    // A colour target far beyond reach: the level ends at its move limit.
    if (!p.Start(kRows, kOverlay, 25, 1000 + seed, {{LevelParam::Collect1, 500}}))
        return r;
    p.Match().SetAutoPlay(true);
    for (; r.steps < 60000; ++r.steps) {
        p.Step(0.01f, r.steps % 2 == 0);
        if (p.Match().IsBusy(true))
            continue;
        if (p.Match().IsLevelComplete(true, true) || p.Match().IsLimitReached()) {
            r.ended = true;
            break;
        }
    }
    r.idleAtEnd = p.EffectsIdle();
    r.events = p.listener.events;
    // The next level starts with every layer empty.
    p.Step(0.01f, true);
    r.idleAfterNextStart = p.Start(kRows, kOverlay, 25, 7) && p.EffectsIdle();
    return r;
}

TEST(GameMatchViewPlay, TheComputerPlaysALevelTheSameWayTwiceAndNoEffectOutlivesIt)
{
    const Played first = Play(21);
    ASSERT_TRUE(first.ended) << "after " << first.steps << " steps";
    EXPECT_TRUE(first.idleAtEnd);
    EXPECT_TRUE(first.idleAfterNextStart);
    EXPECT_GT(first.events.size(), 50u);
    int bonuses = 0;
    for (const std::string& e : first.events)
        bonuses += e.rfind("bonus ", 0) == 0;
    EXPECT_GT(bonuses, 0) << "bonus bricks fired through their effects";

    const Played second = Play(21);
    EXPECT_EQ(second.steps, first.steps);
    EXPECT_EQ(second.events, first.events);
}

}  // namespace
