/*
 * Turns pointer positions into cell events by hit-testing the grid and comparing the result with
 * the hovered cell. Moves, drags and leaving change that cell; presses and releases only report
 * where they fell.
 */
#include "game/grid/GridInput.h"

void GridInput::MouseEnter()
{
    if (m_listener)
        m_listener->OnGridEnter();
}

void GridInput::MouseLeave(bool pressed)
{
    if (m_hovered.column >= 0 && m_listener) {
        m_listener->OnCellLeave(m_hovered.column, m_hovered.row);
        if (pressed)
            m_listener->OnCellLeavePressed(m_hovered.column, m_hovered.row);
    }
    // Cleared before OnGridLeave, so a listener that asks for the hovered cell there gets (-1,
    // -1).
    m_hovered = {-1, -1};
    if (m_listener)
        m_listener->OnGridLeave();
}

void GridInput::MouseMove(float x, float y)
{
    GridCell hit;
    if (!m_grid.HitTest(x, y, hit.column, hit.row) || hit == m_hovered)
        return;
    if (m_hovered.column >= 0 && m_listener)
        m_listener->OnCellLeave(m_hovered.column, m_hovered.row);
    // Changed between the two events: the old cell is still hovered during OnCellLeave, the new
    // one during OnCellEnter.
    m_hovered = hit;
    if (m_listener)
        m_listener->OnCellEnter(hit.column, hit.row);
}

void GridInput::MouseDown(float x, float y, int clickCode, int clickCount)
{
    GridCell hit;
    if (clickCount != 1 || !m_grid.HitTest(x, y, hit.column, hit.row))
        return;
    if (m_listener)
        m_listener->OnCellDown(hit.column, hit.row, clickCode);
}

void GridInput::MouseDrag(float x, float y)
{
    GridCell hit;
    if (!m_grid.HitTest(x, y, hit.column, hit.row) || hit == m_hovered)
        return;
    // Sent before the hovered cell moves on, because that cell is the drag's start; it is (-1, -1)
    // if none was hovered.
    if (m_listener)
        m_listener->OnCellDrag(m_hovered.column, m_hovered.row, hit.column, hit.row);
    m_hovered = hit;
}

void GridInput::MouseUp(float x, float y)
{
    GridCell hit;
    if (m_grid.HitTest(x, y, hit.column, hit.row) && m_listener)
        m_listener->OnCellUp(hit.column, hit.row);
}
