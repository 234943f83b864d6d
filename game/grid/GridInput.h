#pragma once

// Turns pointer events over the grid (in the grid's own pixels) into cell
// events for one listener. The grid layout widget forwards its mouse events
// here; it keeps only the hovered cell. A point that no cell covers makes no
// cell event (the hovered cell stays); double clicks are ignored; while a
// button is held, moves between cells are drags and send no enter or leave.

#include "game/grid/Grid.h"
#include "game/grid/GridListener.h"

class GridInput {
public:
    // Both borrowed; the listener may be null (events are then dropped, the
    // hovered cell is still kept).
    GridInput(const Grid& grid, GridListener* listener) : m_grid(grid), m_listener(listener) {}

    void MouseEnter();
    // `pressed`: a button is held on the widget.
    void MouseLeave(bool pressed);
    void MouseMove(float x, float y);
    void MouseDown(float x, float y, int clickCode, int clickCount);
    void MouseDrag(float x, float y);
    void MouseUp(float x, float y);

    GridCell GetHovered() const { return m_hovered; }

private:
    const Grid& m_grid;
    GridListener* m_listener;
    GridCell m_hovered{-1, -1};
};
