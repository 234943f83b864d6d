#pragma once

// A level played by the computer player without graphics, in the program's
// configuration: a screen with the board's effect layer "GfxBoard" and the
// layers its bonuses reach, the bonus table installed, and the recording
// factory (tests/support/game/GfxDoubles.h), whose effects do to the board
// what the real ones do after set times. Logic steps of 10 ms run until the
// level is won (targets reached and everything quiet) or its limit is hit.
// Collapsed skull groups and butterflies leaving at the top change the limit
// as the top panel makes them do in the program (game/match/LimitChange.h).
// A test may also set a level up and make the moves itself (Start, then
// Step or StepUntil), as a person would.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelFile.h"
#include "game/match/GameMatch.h"
#include "game/match/GameMatchListener.h"
#include "game/match/LimitChange.h"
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
    // Open cells without a brick right after the start, placeholders (kind
    // 40, which keep a cell empty on purpose) left out.
    int emptyAtStart = 0;
    GridCell firstEmpty{-1, -1};
    // Butterflies that left the board at its top (each ends the level).
    int butterfliesEscaped = 0;
    int skullGroups = 0;
};

// Applies the top panel's limit changes to the driver it listens to.
class LimitChanges : public GameMatchListener {
public:
    explicit LimitChanges(GameMatch& match) : m_match(match) {}
    void OnMatchCollapsed(int, int, int32_t kind, int size, bool) override
    {
        if (kind != BrickKind::Skull)
            return;
        ++skullGroups;
        Change(kind, size);
    }
    void OnBrickRemoved(int, int, int32_t kind) override
    {
        if (!IsButterflyKind(kind))
            return;
        ++butterfliesEscaped;
        Change(kind, 0);
    }

    int skullGroups = 0;
    int butterfliesEscaped = 0;

private:
    void Change(int32_t kind, int size)
    {
        const BoardStats& stats = m_match.GetStats();
        if (m_match.GetPlayType() == 0)
            m_match.AddMoves(LimitChange(std::max(0, m_match.GetMovesLimit() - stats.GetMovesUsed(false)), kind, size));
        else
            m_match.AddSeconds(LimitChange(std::max(0, m_match.GetSecondsLimit() - stats.GetSeconds()), kind, size));
    }

    GameMatch& m_match;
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
        match.AddListener(&m_limits);
    }
    ~LevelPlayer()
    {
        // Effects still running call back into the driver: they go first.
        for (GfxLayer* layer : m_layers)
            layer->DeleteAllGfx();
        match.RemoveListener(&m_limits);
    }
    LevelPlayer(const LevelPlayer&) = delete;
    LevelPlayer& operator=(const LevelPlayer&) = delete;

    // Plays a level to its end with the global generator seeded; the colour
    // list is the first `bricks_count` colours (5 on square grids, 6 on
    // hexagonal ones when the level leaves it at 0).
    LevelPlay Play(LevelMap map, const LevelInfo& info, int seed, int maxSteps = 200000)
    {
        LevelPlay r = Start(std::move(map), info, seed);
        if (!r.started)
            return r;
        match.SetAutoPlay(true);
        for (; r.steps < maxSteps; ++r.steps) {
            Step();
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
        r.butterfliesEscaped = m_limits.butterfliesEscaped;
        r.skullGroups = m_limits.skullGroups;
        return r;
    }

    // Sets a level up as Play does and leaves the moves to the caller (the
    // computer player stays off).
    LevelPlay Start(LevelMap map, const LevelInfo& info, int seed)
    {
        LevelPlay r;
        m_limits.skullGroups = m_limits.butterfliesEscaped = 0;
        Opal::SeedRand(seed);
        std::vector<int32_t> colours;
        int n = info.GetParam(LevelParam::BricksCount);
        if (n <= 0)
            n = info.GetParam(LevelParam::GridType) == 1 ? 5 : 6;
        for (int c = 1; c <= n && c <= 9; ++c)
            colours.push_back(c);
        std::vector<bool> placeholder;
        for (int row = 0; row < map.GetHeight(); ++row)
            for (int column = 0; column < map.GetWidth(); ++column)
                placeholder.push_back(map.CellAt(column, row)->kind == BrickKind::Placeholder);
        r.started = match.StartLevel(map, info, colours, nullptr, 0, true);
        if (!r.started)
            return r;
        const MatchBoard& board = match.GetBoard();
        for (int row = 0; row < board.GetRows(); ++row)
            for (int column = 0; column < board.GetColumns(); ++column)
                if (board.GetBoardCell(column, row).cell.GetLevel() > 0 && board.IsEmptyCell(column, row) &&
                    !placeholder[size_t(row * board.GetColumns() + column)]) {
                    ++r.emptyAtStart;
                    r.firstEmpty = {column, row};
                }
        match.SetMouseVisible(true);
        return r;
    }

    // One logic step of 10 ms of the driver and its effect layers.
    void Step()
    {
        match.Update(0.01f);
        for (GfxLayer* layer : m_layers)
            layer->Update(0.01f);
    }

    // Steps until `done` holds (checked after each step) or `maxSteps` ran;
    // whether it held.
    template <typename Done>
    bool StepUntil(Done done, int maxSteps)
    {
        for (int i = 0; i < maxSteps; ++i) {
            Step();
            if (done())
                return true;
        }
        return false;
    }

    RecordingGfxFactory factory;
    GameMatch match;

private:
    OpalAnimation::DisplayObject m_screen;
    std::vector<GfxLayer*> m_layers;
    LimitChanges m_limits{match};
};

}  // namespace testsupport
