/*
 * Forwards a widget's pointer callbacks to a GridInput bound to one grid, and converts cell
 * centres to screen positions. SetGrid builds that input and sizes the widget; until it is given a
 * grid, the pointer handlers do nothing and the queries return defaults.
 */
#include "game/gridview/GridLayout.h"

#include "game/grid/Grid.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

GridLayout::GridLayout() = default;

GridLayout::GridLayout(const Grid* grid, GridListener* listener)
{
    SetGrid(grid, listener);
}

// Only the base part is copied: m_grid and m_input keep their null initialisers, so the copy
// ignores the pointer until its own SetGrid.
GridLayout::GridLayout(const GridLayout& other) : Opal::Widget(other) {}

GridLayout::~GridLayout() = default;

KString GridLayout::GetTypeName() const
{
    return "GridLayout";
}

void GridLayout::SetGrid(const Grid* grid, GridListener* listener)
{
    m_grid = grid;
    // Dropped before the null test, so that passing null also removes the input made for the
    // previous grid.
    m_input.reset();
    if (!grid)
        return;
    m_input = std::make_unique<GridInput>(*grid, listener);
    SetWidth(float(grid->GetWidth()));
    SetHeight(float(grid->GetHeight()));
}

Opal::Vector2 GridLayout::GetCellScreenPosition(int column, int row)
{
    if (!m_grid)
        return {};
    const Opal::Vector2 c = m_grid->GetCellCenter(column, row);
    const Opal::PointF p = LocalToGlobal(Opal::PointF(c.x, c.y));
    return {p.x, p.y};
}

GridCell GridLayout::GetHovered() const
{
    return m_input ? m_input->GetHovered() : GridCell{-1, -1};
}

void GridLayout::MouseEnter()
{
    if (m_input)
        m_input->MouseEnter();
}

void GridLayout::MouseLeave()
{
    if (m_input)
        m_input->MouseLeave(pressed);
}

void GridLayout::MouseMove(int x, int y)
{
    if (m_input)
        m_input->MouseMove(float(x), float(y));
}

void GridLayout::MouseDown(int x, int y, int code, int clicks)
{
    if (m_input)
        m_input->MouseDown(float(x), float(y), code, clicks);
}

void GridLayout::MouseDrag(int x, int y)
{
    if (m_input)
        m_input->MouseDrag(float(x), float(y));
}

void GridLayout::MouseUp(int x, int y)
{
    if (m_input)
        m_input->MouseUp(float(x), float(y));
}
