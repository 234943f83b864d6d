#pragma once

// One entry of the level driver's bonus table: what a bonus does when it is
// fired at a cell, dropped off the grid, swapped with another brick or
// previewed while dragged. Implemented by the bonus classes (hammer, bombs,
// magnet, mixer, fluids, row, column, explode field, no moves, explode
// bonuses, make bonus), each made for one GameMatch; GameMatch calls them.

class GameBonus {
public:
    virtual ~GameBonus() = default;
    // Marks the cells the bonus would hit; false when it cannot go there.
    virtual bool Preview(int /*column*/, int /*row*/) { return false; }
    // Fires at the cell (-1, -1 for a bonus without a cell); false refuses.
    virtual bool Apply(int column, int row) = 0;
    // Fires from a screen point off the grid.
    virtual bool ApplyAnywhere(float /*x*/, float /*y*/) { return false; }
    // Fires for a swap of the bonus brick at (column, row) with the other;
    // true when it did something.
    virtual bool ApplySwap(int /*column*/, int /*row*/, int /*otherColumn*/, int /*otherRow*/) { return false; }
};
