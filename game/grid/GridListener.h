#pragma once

// The cell and grid events of the board's pointer input. Implemented by the
// level driver (GameMatch), which hands them on to its match controller, and
// by the level editor; every operation does nothing unless overridden.
// Click codes are the widget manager's: 1 left, 3 middle, -1 right button.

class GridListener {
public:
    virtual ~GridListener() = default;
    virtual void OnGridEnter() {}
    virtual void OnGridLeave() {}
    virtual void OnCellEnter(int /*column*/, int /*row*/) {}
    virtual void OnCellLeave(int /*column*/, int /*row*/) {}
    virtual void OnCellLeavePressed(int /*column*/, int /*row*/) {}
    virtual void OnCellDown(int /*column*/, int /*row*/, int /*clickCode*/) {}
    virtual void OnCellDrag(int /*fromColumn*/, int /*fromRow*/, int /*toColumn*/, int /*toRow*/) {}
    virtual void OnCellUp(int /*column*/, int /*row*/) {}
};
