#pragma once

// A grid of cells cloned from one library object ("prototype"), laid out by
// columns or by rows and drawn by the grid itself (the cells are not its
// children: it neither updates them nor passes them input). It scrolls
// vertically by dragging (1:1) and by the wheel (an eased move of
// "scroll_step" pixels per notch), highlights the cell under the pointer
// (scale 1.05) and reports highlight, unhighlight and click to its listener.
//
// Geometry, computed at each use from the fields and the number of cells n:
// columns = cols, else ceil(n / rows); cell width = cell_width, else width /
// columns; rows used = rows, else ceil(n / cols); cell height = cell_height,
// else height / rows used. Only a grid with a fixed cell height scrolls: its
// offset runs from 0 (top) down to height - cell height x rows used, limits
// taken at Init, at each layout evaluation and at SetCellCount. Drawing
// visits only the rows that can show, so a long grid costs what its visible
// cells cost.
// Registered as "GridTable".

#include <memory>
#include <vector>

#include "game/controls/EasedInt.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class GridTable;

// The owner's ears; it clears the grid's listener before it goes away.
class GridTableListener {
public:
    virtual ~GridTableListener() = default;
    virtual void OnCellHighlighted(GridTable* table, OpalAnimation::DisplayObject* cell) { (void)table, (void)cell; }
    virtual void OnCellUnhighlighted(GridTable* table, OpalAnimation::DisplayObject* cell) { (void)table, (void)cell; }
    virtual void OnCellClicked(GridTable* table, OpalAnimation::DisplayObject* cell) { (void)table, (void)cell; }
};

class GridTable : public Opal::Widget {
public:
    // The most cells a document's "reserve" may ask for.
    static constexpr int kMaxReserve = 10000;
    // Scale of the highlighted cell.
    static constexpr float kHighlightScale = 1.05f;

    struct Geometry {
        int columns = 0;
        int cellWidth = 0;
        int rowsUsed = 0;
        int cellHeight = 0;
        bool IsUsable() const { return columns > 0 && cellWidth > 0 && cellHeight > 0; }
    };

    GridTable();
    // The settings; the copy makes its own "reserve" cells and has no
    // listener (cells placed by the source's owner stay with the source).
    GridTable(const GridTable& other);
    ~GridTable() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "GridTable"; }
    void Init() override;
    // The layout sizes the grid after Init: the limits are taken again.
    void EvaluateLayout(bool recursive) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y) override;
    using Opal::Widget::MouseDown;
    void MouseUp(int x, int y) override;
    using Opal::Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int steps) override;

    // Appends prototype clones (an empty slot when the clone fails) or
    // deletes cells from the end until there are n, then takes the limits.
    void SetCellCount(int n);
    // The cell at index, appending prototype clones until it exists (null
    // for a negative index or an empty slot). The limits stay as they were.
    OpalAnimation::DisplayObject* GetCell(int index);
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    void ClearCells();
    void UpdateScrollLimits();
    void SetHighlighted(int index);
    int GetHighlighted() const { return m_highlighted; }
    // The cell under a local point, or -1.
    int CellAt(int x, int y) const;
    Geometry GetGeometry() const;
    // Top-left of a cell in the grid's coordinates (scroll included).
    void GetCellPosition(int index, int* x, int* y) const;
    int GetScrollOffset() const { return m_scroll.current; }
    const EasedInt& GetScroll() const { return m_scroll; }
    const KString& GetPrototype() const { return m_prototype; }
    // Cells rendered by the last Draw and cells looked at to find them.
    int GetLastDrawnCells() const { return m_lastDrawn; }
    int GetLastVisitedCells() const { return m_lastVisited; }

    GridTableListener* listener = nullptr;

private:
    bool IsValidCell(int index) const;
    void FollowPointer();

    Opal::ObjectLibrary* m_library = nullptr;
    int m_cols = 0;
    int m_rows = 0;
    int m_cellHeight = 0;
    int m_cellWidth = 0;
    int m_reserve = 0;
    KString m_prototype;
    int m_highlighted = -1;
    EasedInt m_scroll;
    int m_scrollStep = 50;
    float m_wheelTime = 0.25f;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_lastDrawn = 0;
    int m_lastVisited = 0;
    std::vector<std::unique_ptr<OpalAnimation::DisplayObject>> m_cells;
};

// Documents create GridTable by the name "GridTable".
static const OpalAnimation::CDisplayObjectConcreteCreator<GridTable> kGridTableCreator("GridTable", 0);
