#pragma once

// The board's input widget: invisible, laid exactly over the grid (its size
// is the grid's pixel size), it turns the widget manager's pointer calls into
// cell events for one GridListener through GridInput. Local widget
// coordinates are the grid's own pixels. Press capture, enabling and hit
// testing are the base widget's; it draws nothing.
//
// The level driver makes one per grid (each level start) as a child of the
// board object and is its listener; documents may name it "GridLayout", in
// which case it has no grid until SetGrid.

#include <memory>

#include "engine/math/Vector.h"
#include "game/grid/GridInput.h"
#include "sources/opal/Animation/widgets/Widget.h"

class Grid;
class GridListener;

class GridLayout : public Opal::Widget {
public:
    GridLayout();
    // Both borrowed; the listener may be null.
    GridLayout(const Grid* grid, GridListener* listener);
    // A copy has the widget's state but no grid and no listener.
    GridLayout(const GridLayout& other);
    ~GridLayout() override;

    KString GetTypeName() const override;

    // Takes the grid's size; the hovered cell is forgotten.
    void SetGrid(const Grid* grid, GridListener* listener);
    const Grid* GetGrid() const { return m_grid; }
    // The cell's centre in screen coordinates.
    Opal::Vector2 GetCellScreenPosition(int column, int row);
    // (-1, -1) when no cell is hovered.
    GridCell GetHovered() const;

    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;

private:
    const Grid* m_grid = nullptr;
    std::unique_ptr<GridInput> m_input;
};
