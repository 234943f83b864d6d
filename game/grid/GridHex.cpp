/*
 * Lays out a hexagonal board once, in the constructor, and answers geometry questions from that
 * table of corners and origins. Hit tests search the table with Contains, while neighbour and
 * direction tests work on column and row parity alone. The two halves must agree on which rows or
 * columns are shifted: odd rows to the right when pointy-top, odd columns down when flat-top.
 * Steps and corners stay floats, and results are cut to whole pixels only on the way out.
 */
#include "game/grid/GridHex.h"

#include <cmath>
#include <cstdlib>

GridHex::GridHex(int columns, int rows, float size, int orientation)
    : Grid(columns, rows, size),
      m_pointy(orientation == 1),
      m_s(float(std::sin(double(kAngle30))) * size),
      m_c(float(std::cos(double(kAngle30))) * size)
{
    // The steps are the distances between neighbouring origins, and the part added to each total
    // covers what sticks out past the last step. For pointy-top, size 38 and 13 columns, the
    // column step is about 65.8, so the width is 855 + 32 = 887, the 32 holding the half-cell
    // shift of odd rows.
    if (m_pointy) {
        m_columnStep = 2.0f * m_c;
        m_rowStep = size + m_s;
        m_width = int(float(columns) * m_columnStep) + int(m_c);
        m_height = int(float(rows) * m_rowStep) + int(m_s);
    } else {
        m_columnStep = size + m_s;
        m_rowStep = 2.0f * m_c;
        m_width = int(float(columns) * m_columnStep) + int(m_s);
        m_height = int(float(rows) * m_rowStep) + int(m_c);
    }
    // The size_t casts below would turn a negative count into a huge one. The table stays empty
    // instead, and the geometry methods test for that before they call GetHexCell, which needs at
    // least one cell.
    if (columns <= 0 || rows <= 0)
        return;
    m_cells.resize(size_t(columns) * size_t(rows));
    const float s = m_s;
    const float c = m_c;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            HexCell& h = m_cells[size_t(i) * size_t(columns) + size_t(j)];
            if (m_pointy) {
                // Adding c puts the left side of column 0 at x 0, since the origin is the top
                // corner in the middle of the cell. With size 38, cell (0, 0) starts at about 32.9
                // and cell (0, 1) at about 65.8.
                h.originX = float(j) * m_columnStep + c + ((i & 1) ? m_columnStep / 2.0f : 0.0f);
                h.originY = float(i) * m_rowStep;
                const float ox = h.originX;
                const float oy = h.originY;
                // Corners run clockwise on screen, and edge k joins corner k to corner k + 1. The
                // direction tables in HitTestEdge depend on this order.
                h.corners[0] = {ox, oy};
                h.corners[1] = {ox + c, oy + s};
                h.corners[2] = {ox + c, oy + size + s};
                h.corners[3] = {ox, oy + size + 2.0f * s};
                h.corners[4] = {ox - c, oy + size + s};
                h.corners[5] = {ox - c, oy + s};
            } else {
                // Here the origin is the left end of the top side, so s makes room for the corner
                // that points left.
                h.originX = float(j) * m_columnStep + s;
                h.originY = float(i) * m_rowStep + ((j & 1) ? m_rowStep / 2.0f : 0.0f);
                const float ox = h.originX;
                const float oy = h.originY;
                h.corners[0] = {ox, oy};
                h.corners[1] = {ox + size, oy};
                h.corners[2] = {ox + size + s, oy + c};
                h.corners[3] = {ox + size, oy + 2.0f * c};
                h.corners[4] = {ox, oy + 2.0f * c};
                h.corners[5] = {ox - s, oy + c};
            }
        }
    }
}

float GridHex::GetCellCenterX(int column, int row) const
{
    if (m_cells.empty())
        return 0.0f;
    const HexCell& h = GetHexCell(column, row);
    // A pointy-top origin is already centred across the cell; a flat-top one needs half a side
    // more. With size 38 the first pointy-top centre is 32.9, floored to 32.
    return std::floor(m_pointy ? h.originX : h.originX + m_size * 0.5f);
}

float GridHex::GetCellCenterY(int column, int row) const
{
    if (m_cells.empty())
        return 0.0f;
    const HexCell& h = GetHexCell(column, row);
    return std::floor(m_pointy ? h.originY + m_s + m_size * 0.5f : h.originY + m_c);
}

float GridHex::GetCellLeft(int column, int row) const
{
    if (m_cells.empty())
        return 0.0f;
    const HexCell& h = GetHexCell(column, row);
    // The leftmost corner lies c from a pointy-top origin and s from a flat-top one.
    return std::floor(h.originX - (m_pointy ? m_c : m_s));
}

float GridHex::GetCellTop(int column, int row) const
{
    if (m_cells.empty())
        return 0.0f;
    // The result is one pixel above the hexagon, so row 0 of a pointy-top grid gives -1.
    return std::floor(GetHexCell(column, row).originY - 1.0f);
}

bool GridHex::Contains(const HexCell& cell, float x, float y) const
{
    // Counts the edges crossed by a ray running right from the point; an odd count means inside.
    bool inside = false;
    for (int k = 0; k < 6; ++k) {
        const Opal::Vector2& a = cell.corners[k];
        const Opal::Vector2& b = cell.corners[(k + 1) % 6];
        const float minY = std::min(a.y, b.y);
        const float maxY = std::max(a.y, b.y);
        // An edge owns its lower end on screen but not its upper one, so a ray through a corner
        // where two sloping or upright edges meet on the way down counts once. Level edges are
        // skipped, which also keeps the division below from a zero height.
        if (!(y > minY && y <= maxY) || x > std::max(a.x, b.x) || a.y == b.y)
            continue;
        const bool vertical = std::fabs(a.x - b.x) < 1e-4f;
        // The right-hand side is the edge's x at the height of the point; the edge counts when
        // that is not left of the point.
        if (vertical || x <= (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool GridHex::HitTest(float x, float y, int& column, int& row) const
{
    // The search is linear and the first match wins. On a miss, column and row keep their old
    // values.
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (Contains(m_cells[i], x, y)) {
            // With 13 columns, index 27 is column 1 of row 2.
            column = int(i) % m_columns;
            row = int(i) / m_columns;
            return true;
        }
    }
    return false;
}

GridDirection GridHex::HitTestEdge(float x, float y) const
{
    static constexpr GridDirection kPointy[6] = {GridUpRight,  GridRight, GridDownRight,
                                                 GridDownLeft, GridLeft,  GridUpLeft};
    static constexpr GridDirection kFlat[6] = {GridUp, GridUpRight, GridDownRight, GridDown, GridDownLeft, GridUpLeft};
    // Larger than any distance from a point inside a hexagon to its edges, so the first edge
    // measured replaces it.
    float best = m_size * 100.0f;
    GridDirection found = GridNone;
    for (const HexCell& cell : m_cells) {
        if (!Contains(cell, x, y))
            continue;
        for (int k = 0; k < 6; ++k) {
            const Opal::Vector2 a = cell.corners[k];
            const Opal::Vector2 b = cell.corners[(k + 1) % 6];
            const Opal::Vector2 ab = b - a;
            const float len2 = ab.Dot(ab);
            float t = len2 > 0.0f ? (Opal::Vector2(x, y) - a).Dot(ab) / len2 : 0.0f;
            // Clamping keeps the nearest point on the edge itself: t of 1.3 becomes 1 and measures
            // to corner b.
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const Opal::Vector2 d = Opal::Vector2(x, y) - (a + ab * t);
            const float dist = std::sqrt(d.Dot(d));
            if (dist < best) {
                best = dist;
                found = m_pointy ? kPointy[k] : kFlat[k];
            }
        }
    }
    return found;
}

Opal::RectD GridHex::GetCellRect(int column, int row) const
{
    // The rectangle has the size of one step, not of the whole hexagon: at size 38 a pointy-top
    // cell is about 76 high, its rectangle about 57.
    return {int(GetCellCenterX(column, row)) - int(m_columnStep * 0.5f),
            int(GetCellCenterY(column, row)) - int(m_rowStep * 0.5f), int(m_columnStep), int(m_rowStep)};
}

Opal::RectD GridHex::GetRangeRect(int column, int row, int columns, int rows) const
{
    Opal::RectD r(int(float(column) * m_columnStep), int(float(row) * m_rowStep), int(float(columns) * m_columnStep),
                  int(float(rows) * m_rowStep));
    if (m_pointy) {
        // The last row reaches s below its own row step.
        r.height += int(m_s);
        if ((column + columns) % 2 == 0)
            r.width += int(m_c);
    } else {
        r.width += int(m_s);
        if ((row + rows) % 2 == 0)
            r.height += int(m_c);
    }
    return r;
}

bool GridHex::AreNeighbours(int c1, int r1, int c2, int r2) const
{
    // Checking the range first also keeps the parity tests below on non-negative numbers, where an
    // odd value gives remainder 1.
    if (!IsInside(c1, r1) || !IsInside(c2, r2))
        return false;
    if (c1 == c2 && std::abs(r1 - r2) == 1)
        return true;
    if (r1 == r2 && std::abs(c1 - c2) == 1)
        return true;
    if (std::abs(c1 - c2) != 1 || std::abs(r1 - r2) != 1)
        return false;
    // Even rows lie further left, so their extra diagonal neighbours are in the column before: (4,
    // 2) touches (3, 1) but not (5, 1).
    if (m_pointy)
        return (r1 % 2 == 0 && c2 == c1 - 1) || (r1 % 2 == 1 && c2 == c1 + 1);
    return (c1 % 2 == 0 && r2 == r1 - 1) || (c1 % 2 == 1 && r2 == r1 + 1);
}

bool GridHex::IsValidDirection(int d) const
{
    // Both orientations have the four diagonals; only the straight pair differs.
    if (d == 2 || d == 4 || d == 6 || d == 8)
        return true;
    return m_pointy ? (d == 1 || d == 5) : (d == 3 || d == 7);
}

bool GridHex::Step(const GridCell& from, GridCell& to, int d) const
{
    const int c = from.column;
    const int r = from.row;
    if (m_pointy) {
        // Odd rows sit half a cell to the right of even ones.
        const int left = (r & 1) ? c : c - 1;
        // From (4, 3), an odd row, up-left is (4, 2) and up-right (5, 2); from (4, 2) they are (3,
        // 1) and (4, 1).
        switch (d) {
        case GridLeft: to = {c - 1, r}; return true;
        case GridRight: to = {c + 1, r}; return true;
        case GridUpLeft: to = {left, r - 1}; return true;
        case GridUpRight: to = {left + 1, r - 1}; return true;
        case GridDownLeft: to = {left, r + 1}; return true;
        case GridDownRight: to = {left + 1, r + 1}; return true;
        default: return false;
        }
    }
    // Odd columns sit half a cell below even ones.
    const int up = (c & 1) ? r : r - 1;
    // From (3, 2), an odd column, up-right is (4, 2) and down-right (4, 3).
    switch (d) {
    case GridUp: to = {c, r - 1}; return true;
    case GridDown: to = {c, r + 1}; return true;
    case GridUpRight: to = {c + 1, up}; return true;
    case GridUpLeft: to = {c - 1, up}; return true;
    case GridDownRight: to = {c + 1, up + 1}; return true;
    case GridDownLeft: to = {c - 1, up + 1}; return true;
    default: return false;
    }
}

GridDirection GridHex::GetDirection(int c1, int r1, int c2, int r2) const
{
    if (m_pointy) {
        if (r1 == r2) {
            if (c2 < c1)
                return GridLeft;
            return c2 > c1 ? GridRight : GridNone;
        }
        const bool up = r2 < r1;
        // Distance is not checked: (1, 2) to (1, 9) still gives down-right. Callers that need
        // adjacent cells must ask AreNeighbours first.
        if (r1 % 2 == 0) {
            if (c2 == c1)
                return up ? GridUpRight : GridDownRight;
            if (c2 < c1)
                return up ? GridUpLeft : GridDownLeft;
        } else {
            if (c2 == c1)
                return up ? GridUpLeft : GridDownLeft;
            if (c2 > c1)
                return up ? GridUpRight : GridDownRight;
        }
        return GridNone;
    }
    if (c1 == c2) {
        if (r2 < r1)
            return GridUp;
        return r2 > r1 ? GridDown : GridNone;
    }
    // Diagonal neighbours: the direction whose step reaches the other cell.
    for (int d : {GridUpRight, GridDownRight, GridDownLeft, GridUpLeft}) {
        // Flat-top grids step all four of these directions, so the result of Step needs no test
        // and the cell is always written.
        GridCell to;
        Step({c1, r1}, to, d);
        if (to == GridCell{c2, r2})
            return GridDirection(d);
    }
    return GridNone;
}

Opal::Polygon GridHex::GetCellOutline(int column, int row) const
{
    Opal::Polygon p;
    if (m_cells.empty())
        return p;
    // Cells outside the grid are clamped, so (-1, 0) gives the outline of (0, 0).
    const HexCell& h = GetHexCell(column, row);
    p.points.assign(std::begin(h.corners), std::end(h.corners));
    p.Close();
    return p;
}
