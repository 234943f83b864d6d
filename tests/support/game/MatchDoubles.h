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
