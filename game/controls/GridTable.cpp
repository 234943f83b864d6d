/*
 * Lays out clones of one prototype, draws the rows in view and turns pointer input into
 * highlighting, clicks and scrolling. Drawing and hit testing both start from GetGeometry, which
 * recomputes the layout from the settings and the cell count, so only the scroll limits are stored
 * and must be taken again after a change. Drag and wheel both work on m_scroll; OnUpdate advances
 * it and replays the pointer position when it steps, so the highlight keeps up with cells moving
 * under a resting mouse.
 */
#include "game/controls/GridTable.h"

#include <algorithm>
#include <cstdint>

#include "game/controls/AttributeNames.h"
#include "game/controls/ClampedInt.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace {

// Adding d - 1 before the truncating division rounds up: 10 cells in rows of 4 give 13 / 4 = 3. A
// divisor of zero or less gives 0.
int CeilDiv(int n, int d)
{
    return d > 0 ? (n + d - 1) / d : 0;
}

// A size or count from a document: a formula, truncated, never negative.
int ReadCount(ScriptBox& box, const Opal::DOMAttributeIterator& a)
{
    return std::max(0, ClampedInt(OpalAnimation::EvaluateObjectFormula(box, a.GetValue().c_str(), nullptr)));
}

// An int product kept inside the int range.
int SaturatedProduct(int a, int b)
{
    // The product of two ints fits in 64 bits, so it is clamped only afterwards: 100000 x 100000
    // becomes 2147483647.
    const int64_t p = static_cast<int64_t>(a) * static_cast<int64_t>(b);
    return static_cast<int>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

}  // namespace

GridTable::GridTable()
{
    AddTypeName("GridTable");
}

// m_cells owns its cells through unique_ptr and starts empty here; OnCloned fills it, which is why
// the library pointer, the prototype name and the reserve are copied.
GridTable::GridTable(const GridTable& other)
    : Opal::Widget(other),
      m_library(other.m_library),
      m_cols(other.m_cols),
      m_rows(other.m_rows),
      m_cellHeight(other.m_cellHeight),
      m_cellWidth(other.m_cellWidth),
      m_reserve(other.m_reserve),
      m_prototype(other.m_prototype),
      m_scroll(other.m_scroll),
      m_scrollStep(other.m_scrollStep),
      m_wheelTime(other.m_wheelTime),
      m_lastX(other.m_lastX),
      m_lastY(other.m_lastY)
{}

GridTable::~GridTable()
{
    // Going through ClearCells tells a listener about the lost highlight while the cell still
    // exists.
    ClearCells();
}

void GridTable::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    // Kept but not owned: SetCellCount and GetCell clone from it later, so the library must stay
    // alive as long as cells may be added.
    m_library = library;
    // SetCellCount only adds what is missing, so without this a second parse would keep clones of
    // the former prototype.
    ClearCells();
    m_reserve = 0;
    ScriptBox box;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "prototype")) {
            m_prototype = a.GetValue();
        } else if (NameIs(name, "reserve")) {
            m_reserve = ReadCount(box, a);
        } else if (NameIs(name, "cols")) {
            // A zero tells GetGeometry to derive that value. cols and rows clear each other, so
            // the later one wins; cell_width likewise clears an earlier cols, and cell_height an
            // earlier rows.
            m_cols = ReadCount(box, a);
            m_rows = 0;
        } else if (NameIs(name, "rows")) {
            m_rows = ReadCount(box, a);
            m_cols = 0;
        } else if (NameIs(name, "cell_width")) {
            m_cellWidth = ReadCount(box, a);
            m_cols = 0;
        } else if (NameIs(name, "cell_height")) {
            m_cellHeight = ReadCount(box, a);
            m_rows = 0;
        } else if (NameIs(name, "scroll_step")) {
            m_scrollStep = ClampedInt(OpalAnimation::EvaluateObjectFormula(box, a.GetValue().c_str(), nullptr));
        }
    });
    if (m_reserve > kMaxReserve) {
        Opal::LogPrintf("GridTable \"%s\": reserve %d cut to %d", GetName().c_str(), m_reserve, kMaxReserve);
        m_reserve = kMaxReserve;
    }
    // Cloning waits until the attributes are read, because the prototype may be named after the
    // reserve.
    SetCellCount(m_reserve);
}

// With cols 3, 10 cells and a 300 x 200 grid, this gives 3 columns 100 wide and ceil(10 / 3) = 4
// rows 50 high. With rows 2 and 5 cells it gives 3 columns.
GridTable::Geometry GridTable::GetGeometry() const
{
    const int n = GetCellCount();
    Geometry g;
    g.columns = m_cols != 0 ? m_cols : (m_rows >= 1 ? CeilDiv(n, m_rows) : 0);
    g.cellWidth = m_cellWidth != 0 ? m_cellWidth : (g.columns > 0 ? ClampedInt(GetWidth()) / g.columns : 0);
    g.rowsUsed = m_rows != 0 ? m_rows : (m_cols > 0 ? CeilDiv(n, m_cols) : 0);
    g.cellHeight = m_cellHeight != 0 ? m_cellHeight : (g.rowsUsed > 0 ? ClampedInt(GetHeight()) / g.rowsUsed : 0);
    return g;
}

void GridTable::GetCellPosition(int index, int* x, int* y) const
{
    const Geometry g = GetGeometry();
    // Cells fill a row from left to right before the next begins: in 3 columns of 100 x 50 cells,
    // index 7 is column 1, row 2, and a scroll of -30 puts it at (100, 70).
    const int column = g.columns > 0 ? index % g.columns : 0;
    const int row = g.columns > 0 ? index / g.columns : 0;
    *x = SaturatedProduct(column, g.cellWidth);
    *y = SaturatedProduct(row, g.cellHeight) + m_scroll.current;
}

void GridTable::Draw(Opal::Graphics* graphics)
{
    m_lastDrawn = 0;
    m_lastVisited = 0;
    const Geometry g = GetGeometry();
    if (m_cells.empty() || g.columns <= 0 || (g.cellWidth == 0 && g.cellHeight == 0))
        return;
    const Opal::PointF topLeft = LocalToGlobal(Opal::PointF(0.0f, 0.0f));
    const Opal::PointF bottomRight = LocalToGlobal(Opal::PointF(GetWidth(), GetHeight()));
    graphics->ClipRect(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);

    // Only the rows that can reach the grid's area are visited: a cell is
    // taken to stand no more than one row above its own (cells are clones
    // of one prototype sized for the grid).
    const int count = GetCellCount();
    const int height = ClampedInt(GetHeight());
    int firstRow = 0;
    int lastRow = CeilDiv(count, g.columns);
    if (g.cellHeight > 0) {
        // With cells 50 high, a height of 200 and a scroll of -120, firstRow is 2 - 1 = 1 and
        // lastRow is 6 + 1 = 7, so rows 1 to 6 are visited. A cell height of 0 leaves the full
        // range.
        firstRow = std::max(0, (-m_scroll.current) / g.cellHeight - 1);
        lastRow =
            std::min(lastRow, static_cast<int>((static_cast<int64_t>(height) - m_scroll.current) / g.cellHeight) + 1);
    }
    const int64_t first = static_cast<int64_t>(firstRow) * g.columns;
    const int64_t end = std::min<int64_t>(count, static_cast<int64_t>(lastRow) * g.columns);
    for (int64_t i = first; i < end; ++i) {
        ++m_lastVisited;
        OpalAnimation::DisplayObject* cell = m_cells[static_cast<std::size_t>(i)].get();
        if (cell == nullptr)
            continue;
        int x = 0;
        int y = 0;
        GetCellPosition(static_cast<int>(i), &x, &y);
        // Tested with the cell's own height, which may differ from the row height.
        if (static_cast<float>(y) < -cell->GetHeight() || y > height)
            continue;
        graphics->PushTransform(Opal::Transform(static_cast<float>(x), static_cast<float>(y)));
        cell->Render(graphics);
        graphics->PopTransform();
        ++m_lastDrawn;
    }
}

void GridTable::Init()
{
    Opal::Widget::Init();
    UpdateScrollLimits();
}

void GridTable::EvaluateLayout(bool recursive)
{
    Opal::Widget::EvaluateLayout(recursive);
    UpdateScrollLimits();
}

void GridTable::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Opal::Widget::OnCloned(source);
    listener = nullptr;
    m_highlighted = -1;
    SetCellCount(m_reserve);
}

void GridTable::SetCellCount(int n)
{
    n = std::max(0, n);
    // The highlight goes before any cell is deleted, so the listener receives a pointer that is
    // still valid.
    if (m_highlighted >= n)
        SetHighlighted(-1);
    while (GetCellCount() < n)
        m_cells.push_back(m_library != nullptr ? m_library->Clone(m_prototype) : nullptr);
    while (GetCellCount() > n)
        m_cells.pop_back();
    UpdateScrollLimits();
}

OpalAnimation::DisplayObject* GridTable::GetCell(int index)
{
    if (index < 0)
        return nullptr;
    // New cells can add rows, so a caller growing the grid this way needs UpdateScrollLimits
    // before they count toward the scroll range. The grid keeps ownership of the returned cell.
    while (GetCellCount() <= index)
        m_cells.push_back(m_library != nullptr ? m_library->Clone(m_prototype) : nullptr);
    return m_cells[static_cast<std::size_t>(index)].get();
}

void GridTable::ClearCells()
{
    if (IsValidCell(m_highlighted))
        SetHighlighted(-1);
    m_highlighted = -1;
    m_cells.clear();
}

void GridTable::UpdateScrollLimits()
{
    // A derived cell height divides the grid's height among its rows, so there is nothing to
    // scroll.
    if (m_cellHeight <= 0)
        return;
    const int rowsUsed = GetGeometry().rowsUsed;
    // A height of 200 with 7 rows of 50 gives -150 as the lower limit; with 3 rows the span is 50
    // and both limits are 0.
    const int64_t span = static_cast<int64_t>(ClampedInt(GetHeight())) - static_cast<int64_t>(m_cellHeight) * rowsUsed;
    m_scroll.upperLimit = 0;
    m_scroll.lowerLimit = span < 1 ? EasedInt::Bounded(span) : 0;
    m_scroll.Finish();
}

bool GridTable::IsValidCell(int index) const
{
    return index >= 0 && index < GetCellCount() && m_cells[static_cast<std::size_t>(index)] != nullptr;
}

void GridTable::SetHighlighted(int index)
{
    // Moving within one cell ends here, so the listener hears only of changes.
    if (index == m_highlighted)
        return;
    if (IsValidCell(m_highlighted)) {
        OpalAnimation::DisplayObject* old = m_cells[static_cast<std::size_t>(m_highlighted)].get();
        old->SetScaleX(1.0f);
        old->SetScaleY(1.0f);
        // Reset before the callback, so a listener asking GetHighlighted at this point gets -1.
        m_highlighted = -1;
        if (listener != nullptr)
            listener->OnCellUnhighlighted(this, old);
    }
    m_highlighted = -1;
    if (IsValidCell(index)) {
        OpalAnimation::DisplayObject* cell = m_cells[static_cast<std::size_t>(index)].get();
        cell->SetScaleX(kHighlightScale);
        cell->SetScaleY(kHighlightScale);
        m_highlighted = index;
        if (listener != nullptr)
            listener->OnCellHighlighted(this, cell);
    }
}

int GridTable::CellAt(int x, int y) const
{
    const Geometry g = GetGeometry();
    // IsUsable also rules out the zero sizes that the divisions below cannot take.
    if (!g.IsUsable() || x < 0 || y < 0 || x >= ClampedInt(GetWidth()) || y >= ClampedInt(GetHeight()))
        return -1;
    const int column = x / g.cellWidth;
    // Undoes the scroll: with 3 columns of 100 x 50 cells and a scroll of -120, the point (150,
    // 30) shifts to y 150, row 3, column 1, index 10.
    const int64_t shifted = static_cast<int64_t>(y) - m_scroll.current;
    if (column >= g.columns || shifted < 0)
        return -1;
    const int64_t index = column + (shifted / g.cellHeight) * g.columns;
    return index < GetCellCount() ? static_cast<int>(index) : -1;
}

void GridTable::MouseLeave()
{
    SetHighlighted(-1);
}

void GridTable::MouseMove(int x, int y)
{
    SetHighlighted(CellAt(x, y));
}

void GridTable::MouseDown(int x, int y)
{
    m_lastX = x;
    m_lastY = y;
}

void GridTable::MouseDrag(int x, int y)
{
    if (y == m_lastY)
        return;
    m_scroll.target = EasedInt::Bounded(static_cast<int64_t>(m_scroll.current) + (static_cast<int64_t>(y) - m_lastY));
    m_scroll.Finish();
    m_lastX = x;
    m_lastY = y;
}

void GridTable::MouseUp(int x, int y)
{
    (void)x, (void)y;
    if (IsValidCell(m_highlighted) && listener != nullptr)
        listener->OnCellClicked(this, m_cells[static_cast<std::size_t>(m_highlighted)].get());
}

void GridTable::MouseWheel(int steps)
{
    const int by = EasedInt::Bounded(static_cast<int64_t>(steps) * m_scrollStep);
    // A notch along the running move adds to its target, so quick notches accumulate: from a
    // target of -50, another -50 asks for -100. Otherwise a new move starts at the current offset,
    // without first finishing the old one.
    if (m_scroll.finished != 0 || !m_scroll.IsMovingToward(steps)) {
        m_scroll.Start(m_scroll.current, by, m_wheelTime);
    } else {
        m_scroll.SetTarget(EasedInt::Bounded(static_cast<int64_t>(m_scroll.target) + by));
        m_scroll.Extend(m_wheelTime);
    }
}

void GridTable::OnUpdate(float dt)
{
    Opal::Widget::OnUpdate(dt);
    m_scroll.Advance(dt);
    if (m_scroll.Step())
        FollowPointer();
}

// The mouse position is converted to local coordinates first. A pointer outside the grid makes
// CellAt return -1, which clears the highlight.
void GridTable::FollowPointer()
{
    const Opal::WidgetManager* manager = GetWidgetManager();
    if (manager == nullptr)
        return;
    const Opal::PointF local = GlobalToLocal(
        Opal::PointF(static_cast<float>(manager->GetLastMouseX()), static_cast<float>(manager->GetLastMouseY())));
    MouseMove(ClampedInt(local.x), ClampedInt(local.y));
}
