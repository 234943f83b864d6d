#pragma once

// Stands in for the level driver (GameMatch) where board code asks it for
// cell breaks, target kinds, cell positions and visibility: records the
// breaks and answers from plain fields.

#include <set>
#include <utility>
#include <vector>

#include "game/match/GameMatchServices.h"

namespace testsupport {

class GameMatchServicesDouble : public GameMatchServices {
public:
    void BreakCell(const GridCell& cell, int mode) override { breaks.emplace_back(cell, mode); }
    bool IsTargetKind(int kind) const override { return targetKinds.count(kind) != 0; }
    Opal::Vector2 GetCellPosition(int column, int row) const override
    {
        return {origin.x + float(column) * cellSize, origin.y + float(row) * cellSize};
    }
    bool IsVisible() const override { return visible; }

    std::vector<std::pair<GridCell, int>> breaks;
    std::set<int> targetKinds;
    Opal::Vector2 origin{100.0f, 50.0f};
    float cellSize = 64.0f;
    bool visible = true;
};

}  // namespace testsupport
