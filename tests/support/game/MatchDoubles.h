#pragma once

// Test doubles for what the match controller calls: the board's effect layer
// (which the effects subsystem implements with its swap effect) and the
// level driver's listener (GameMatch). The effect double holds the swapped
// bricks like the real swap effect and lets a test end the effects when it
// chooses; the listener double records every notification in order.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/board/BoardEffectLayer.h"
#include "game/board/MatchBoard.h"
#include "game/match/MatchController.h"

namespace testsupport {

class EffectLayerDouble : public BoardEffectLayer {
public:
    struct Swap {
        Opal::Vector2 from;
        Opal::Vector2 to;
        MatchBrick* selected;
        MatchBrick* target;
        SwapEffectMode mode;
    };

    void AddSwap(MatchBoard& board, Opal::Vector2 from, Opal::Vector2 to, MatchBrick& selected, MatchBrick& target,
                 SwapEffectMode mode) override
    {
        m_board = &board;
        selected.SetSettled(true);
        target.SetSettled(true);
        swaps.push_back({from, to, &selected, &target, mode});
        m_running.push_back(swaps.back());
    }

    void AddTeleport(MatchBoard&, GridCell from, GridCell to) override { teleports.emplace_back(from, to); }
    bool IsIdle() const override { return m_running.empty(); }

    // What the driver shows and hands over, as lines ("locker 128", "path
    // 1,2 1,1 0", "hint", ...); positions are left out.
    void AddPathStep(MatchBoard&, GridCell from, GridCell to, bool jump) override
    {
        Show("path", from.column, from.row, to.column, to.row, jump);
    }
    bool AddButterflyChange(MatchBoard&, MatchBrick&, int kind) override
    {
        Show("butterfly", kind);
        return takeChanges;
    }
    bool AddCollapse(MatchBoard&, GameMatchServices&, const std::vector<GridCell>& group, GridCell target) override
    {
        Show("collapse", int(group.size()), target.column, target.row);
        return takeChanges;
    }
    void AddGroundBreak(Opal::Vector2, int level, int flags) override { Show("ground", level, flags); }
    void AddLockerBreak(Opal::Vector2, int flag) override { Show("locker", flag); }
    void AddBoxBreak(Opal::Vector2, int flag, bool bonus) override { Show("box", flag, bonus); }
    void AddIceBreak(Opal::Vector2, int flag) override { Show("ice", flag); }
    void AddChainBreak(Opal::Vector2, int flag) override { Show("chain", flag); }
    void AddStoneBreak(Opal::Vector2, int kind) override { Show("stone", kind); }
    void AddBrickBreak(Opal::Vector2, int kind, bool direct) override { Show("brick", kind, direct); }
    void AddCellBreak(Opal::Vector2, int type) override { Show("cell", type); }
    void AddStatueBreak(Opal::Vector2, float) override { Show("statue"); }
    void AddSackBreak(MatchBrick&) override { Show("sack"); }
    void AddAreaUnlocked(Opal::Vector2) override { Show("unlocked"); }
    void AddHint(Opal::Vector2) override { Show("hint"); }

    // Whether the kind changes and collapses handed over are taken.
    bool takeChanges = false;
    std::vector<std::string> shown;

    // Ends every running effect: the bricks are released and a finished
    // exchange raises the board's landed flag.
    void FinishAll()
    {
        for (const Swap& s : m_running) {
            s.selected->SetSettled(false);
            s.target->SetSettled(false);
            if (s.mode == SwapEffectMode::Exchange && m_board)
                m_board->SetLanded();
        }
        m_running.clear();
    }

    std::vector<Swap> swaps;
    std::vector<std::pair<GridCell, GridCell>> teleports;

private:
    template <typename... T>
    void Show(const char* name, T... values)
    {
        std::ostringstream line;
        line << name;
        ((line << ' ' << values), ...);
        shown.push_back(line.str());
    }

    MatchBoard* m_board = nullptr;
    std::vector<Swap> m_running;
};

class ListenerDouble : public MatchControllerListener {
public:
    void OnSwapMatched(const GridCell& c, int total) override { Add("swap", c, total); }
    void OnMatch(const GridCell& c, int size) override { Add("match", c, size); }
    void OnWrongSwap(const GridCell& c) override { Add("wrong", c, 0); }
    void OnCellAction(const GridCell& c, int action) override { Add("action", c, action); }

    // Each event as "name column,row value".
    std::vector<std::string> events;

private:
    void Add(const char* name, const GridCell& c, int value)
    {
        std::ostringstream s;
        s << name << ' ' << c.column << ',' << c.row << ' ' << value;
        events.push_back(s.str());
    }
};

}  // namespace testsupport
