// Conveyor paths: cells numbered along a path (index, then code 1, 2, ...)
// whose bricks all move one step per player move, the brick of the last cell
// going round to the first.

#include <map>

#include "game/board/BoardEffectLayer.h"
#include "game/level/LevelMap.h"
#include "game/match/GameMatch.h"

void GameMatch::SetupPaths(const LevelMap& map)
{
    std::map<int, std::map<int, GridCell>> filed;
    for (int r = 0; r < map.GetHeight(); ++r) {
        for (int c = 0; c < map.GetWidth(); ++c) {
            const LevelCell* cell = map.CellAt(c, r);
            if (cell && cell->pathIndex > 0 && m_board.IsInside(c, r))
                filed[cell->pathIndex][cell->pathCode] = {c, r};
        }
    }
    m_paths.clear();
    for (const auto& [index, cells] : filed) {
        BoardPath path;
        for (const auto& [code, from] : cells) {
            auto next = cells.find(code + 1);
            const GridCell to = next != cells.end() ? next->second : cells.begin()->second;
            path.steps.push_back({from, to, !m_board.AreNeighbours(from, to, false)});
        }
        if (path.steps.size() > 1)
            m_paths.push_back(std::move(path));
    }
}

void GameMatch::AdvancePaths()
{
    for (BoardPath& p : m_paths)
        ++p.pending;
}

void GameMatch::MovePaths()
{
    for (BoardPath& p : m_paths) {
        p.blocked = false;
        for (const PathStep& s : p.steps)
            p.blocked |= !m_board.IsOpenCell(s.from.column, s.from.row, false);
        if (p.blocked) {
            p.pending = 0;
            continue;
        }
        if (p.pending == 0)
            continue;
        bool settled = true;
        for (const PathStep& s : p.steps)
            settled &= m_board.GetBrick(s.from.column, s.from.row).IsSettled();
        if (!settled)
            continue;
        // Exchanging along the steps from the second-to-last back to the
        // first moves each brick one step on (sliding) and the last brick to
        // the start, where it rests at once; the last step's effect shows
        // that brick's way.
        for (size_t i = p.steps.size() - 1; i-- > 0;)
            m_board.MovePathBrick(p.steps[i].from, p.steps[i].to, p.steps[i].jump);
        const PathStep& last = p.steps.back();
        if (BoardEffectLayer* fx = GetEffects())
            fx->AddPathStep(m_board, last.from, last.to, last.jump);
        p.pending = 0;
        m_board.SetBusy();
    }
}
