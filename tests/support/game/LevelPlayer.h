#pragma once

// A level played by the computer player without graphics, in the program's
// configuration: a screen with the board's effect layer "GfxBoard" and the
// layers its bonuses reach, the bonus table installed, and the recording
// factory (tests/support/game/GfxDoubles.h), whose effects do to the board
// what the real ones do after set times. Logic steps of 10 ms run until the
// level is won (targets reached and everything quiet) or its limit is hit.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/level/LevelFile.h"
#include "game/match/GameMatch.h"
#include "tests/support/game/GfxDoubles.h"

namespace testsupport {

struct LevelPlay {
    bool started = false;
    bool won = false;
    bool limit = false;
    int steps = 0;
    int movesUsed = 0;
    int seconds = 0;
    // Moves (move levels) or seconds (time levels) the level allows.
    int allowed = 0;
};

class LevelPlayer {
public:
    LevelPlayer()
    {
        m_screen.AddTypeName("ScreenWidget");
        for (const char* name : {"GfxBoard", "GfxWaves", "GfxTopmost"}) {
            auto layer = std::make_unique<GfxLayer>();
            layer->SetName(name);
            layer->SetFactory(&factory);
            m_layers.push_back(layer.get());
            m_screen.AddChild(layer.release(), true);
        }
        for (GfxLayer* layer : m_layers)
            layer->Init();
        match.Init(m_layers.front());
        InstallBonuses(match, *m_layers.front());
    }
    ~LevelPlayer()
    {
        // Effects still running call back into the driver: they go first.
        for (GfxLayer* layer : m_layers)
            layer->DeleteAllGfx();
    }
    LevelPlayer(const LevelPlayer&) = delete;
    LevelPlayer& operator=(const LevelPlayer&) = delete;

    // Plays a level to its end with the global generator seeded; the colour
    // list is the first `bricks_count` colours (5 on square grids, 6 on
    // hexagonal ones when the level leaves it at 0).
    LevelPlay Play(LevelMap map, const LevelInfo& info, int seed, int maxSteps = 200000)
    {
        LevelPlay r;
        Opal::SeedRand(seed);
        std::vector<int32_t> colours;
        int n = info.GetParam(LevelParam::BricksCount);
        if (n <= 0)
            n = info.GetParam(LevelParam::GridType) == 1 ? 5 : 6;
        for (int c = 1; c <= n && c <= 9; ++c)
            colours.push_back(c);
        r.started = match.StartLevel(map, info, colours, nullptr, 0, true);
        if (!r.started)
            return r;
        match.SetMouseVisible(true);
        match.SetAutoPlay(true);
        for (; r.steps < maxSteps; ++r.steps) {
            match.Update(0.01f);
            for (GfxLayer* layer : m_layers)
                layer->Update(0.01f);
            if (match.IsBusy(true))
                continue;
            r.won = match.IsLevelComplete(true, true);
            r.limit = match.IsLimitReached();
            if (r.won || r.limit)
                break;
        }
        r.movesUsed = match.GetStats().GetMovesUsed(false);
        r.seconds = match.GetStats().GetSeconds();
        r.allowed = match.GetPlayType() == 1 ? match.GetSecondsLimit() : match.GetMovesLimit();
        return r;
    }

    RecordingGfxFactory factory;
    GameMatch match;

private:
    OpalAnimation::DisplayObject m_screen;
    std::vector<GfxLayer*> m_layers;
};

}  // namespace testsupport
