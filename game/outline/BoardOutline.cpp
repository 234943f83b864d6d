/*
 * Turns the board's open and missing cells into outlines, shadow paths and fill triangles. The
 * constructor runs the whole chain in a fixed order: LabelCells numbers the regions, BuildOutline
 * unites the cells of one label into a polygon, and BuildStrokes and BuildFill work from those
 * polygons. BuildShadowBand can be called afterwards as often as needed, since it only reads the
 * stroke paths.
 */
#include "game/outline/BoardOutline.h"

#include "game/outline/PolylineStroke.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <set>
#include <utility>

#include "game/board/MatchBoard.h"

namespace {

using LabelPairs = std::set<std::pair<int, int>>;

// Walks the pairs in order; each pair whose old label equals the current one
// replaces it.
int Apply(const LabelPairs& pairs, int label)
{
    // The set is sorted by old label, so hole chains resolve in one walk: with {-4,-3} and
    // {-3,-2}, label -4 becomes -3 and then -2.
    for (const auto& [from, to] : pairs) {
        if (from == label)
            label = to;
    }
    return label;
}

}  // namespace

BoardOutline::BoardOutline(const MatchBoard& board)
    : m_board(board), m_columns(board.GetColumns()), m_rows(board.GetRows())
{
    LabelCells();
    // Both counters stand one past the last label given out, hence the strict comparisons. A label
    // that was merged away has no cells left and adds no outline. The hole loop starts at -2
    // because -1 is the outside.
    for (int label = 1; label < m_nextCellLabel; ++label)
        BuildOutline(label);
    for (int label = -2; label > m_nextHoleLabel; --label)
        BuildOutline(label);
    BuildStrokes();
    BuildFill();
}

void BoardOutline::LabelCells()
{
    const size_t count = size_t(std::max(m_columns, 0)) * size_t(std::max(m_rows, 0));
    m_labels.assign(count, 0);
    m_resolved.assign(count, 0);
    LabelPairs replace;
    LabelPairs holeToGroup;
    const bool square = m_board.GetGridType() == 1;
    auto at = [this](int c, int r) -> int& { return m_labels[size_t(r) * size_t(m_columns) + size_t(c)]; };

    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const bool present = m_board.IsOpenCell(c, r, true);
            // Present cells join through corners on square grids, missing
            // cells only through edges.
            std::vector<int> seen;
            for (int d = 1; d <= 8; ++d) {
                if (!m_board.IsValidDirection(d) && !(present && square))
                    continue;
                GridCell n;
                if (!m_board.Step({c, r}, n, d))
                    continue;
                if (n.column < 0 || n.row < 0 || n.column >= m_columns || n.row >= m_rows) {
                    // A missing cell at the grid's edge touches the outside, which counts as a
                    // neighbour labelled -1.
                    if (!present)
                        seen.push_back(-1);
                    continue;
                }
                // Zero means not visited yet. The scan runs row by row, so a later neighbour will
                // see this cell when its own turn comes.
                if (at(n.column, n.row) != 0)
                    seen.push_back(at(n.column, n.row));
            }
            int plus = 0;
            int minus = 0;
            // The label nearest zero wins on each side: from 3, 1, -4 and -1 come plus 1 and minus
            // -1. Contact with the outside therefore beats any hole number.
            for (int l : seen) {
                if (l > 0 && (plus == 0 || l < plus))
                    plus = l;
                if (l < 0 && (minus == 0 || l > minus))
                    minus = l;
            }
            int& label = at(c, r);
            if (present) {
                label = plus != 0 ? plus : m_nextCellLabel++;
                if (plus != 0) {
                    for (int l : seen) {
                        if (l > plus)
                            replace.insert({l, plus});
                    }
                }
                continue;
            }
            label = minus != 0 ? minus : m_nextHoleLabel--;
            // Notes which group surrounds the hole. The outside is left out, so it can never be
            // counted as part of a group.
            if (plus != 0 && label < -1)
                holeToGroup.insert({label, plus});
            if (minus != 0) {
                for (int l : seen) {
                    if (l >= minus)
                        continue;
                    for (auto it = replace.begin(); it != replace.end(); ++it) {
                        if (it->first == l && it->second < minus) {
                            replace.erase(it);
                            break;
                        }
                    }
                    replace.insert({l, minus});
                }
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        // Merge first, then resolve: a hole number that turned out to be outside is already -1
        // here and finds no group. The outer Apply then carries the group number through the group
        // merges. In a 3 by 3 ring the missing centre has label -2 and resolved label 1.
        m_labels[i] = Apply(replace, m_labels[i]);
        m_resolved[i] = Apply(replace, Apply(holeToGroup, m_labels[i]));
    }
}

void BoardOutline::BuildOutline(int label)
{
    ClipperLib::Clipper clipper;
    const Grid& grid = *m_board.GetGrid();
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const size_t i = size_t(r) * size_t(m_columns) + size_t(c);
            // Groups select by resolved label, so their outline also covers the holes they
            // enclose; holes select by their own label. For the 3 by 3 ring that gives the full
            // square as outer outline and the centre cell as hole.
            if ((label > 0 ? m_resolved[i] : m_labels[i]) != label)
                continue;
            const Opal::Polygon cell = grid.GetCellOutline(c, r);
            ClipperLib::Path path;
            const int corners = cell.CornerCount();
            for (int k = 0; k < corners; ++k)
                path.emplace_back(ClipperLib::cInt(cell.points[size_t(k)].x),
                                  ClipperLib::cInt(cell.points[size_t(k)].y));
            clipper.AddPath(path, ClipperLib::ptSubject, true);
        }
    }
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Paths paths;
    ClipperLib::ClosedPathsFromPolyTree(tree, paths);
    if (label > 0 && m_board.GetGridType() == 1) {
        // Widening by 1 makes squares that touch only at a corner overlap. CleanPolygons then
        // drops vertices that lie too close together or nearly in line, which would otherwise
        // become tiny corners in the stroke.
        ClipperLib::ClipperOffset offset(2.0, 0.25);
        offset.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths widened;
        offset.Execute(widened, 1.0);
        ClipperLib::CleanPolygons(widened, 5.0);
        paths = std::move(widened);
    }
    // A label yields at most one polygon; further paths are dropped.
    if (paths.size() > 1)
        paths.resize(1);
    for (const ClipperLib::Path& path : paths) {
        if (path.empty())
            continue;
        Opal::Polygon polygon;
        for (const ClipperLib::IntPoint& p : path)
            polygon.points.emplace_back(float(p.X), float(p.Y));
        polygon.Close();
        polygon.ComputeBounds();
        (label > 0 ? m_outer : m_holes).push_back(std::move(polygon));
    }
}

void BoardOutline::BuildStrokes()
{
    for (const Opal::Polygon& outline : m_outer)
        m_strokePaths.push_back(outline.Offset(-kStrokeInset));
    // Iterates over copies, so reversing a path leaves the outline in m_holes as it was for
    // BuildFill and GetHoleOutlines.
    for (Opal::Polygon outline : m_holes) {
        // Holes turn the other way round, so that the cells lie on the same
        // side of every path.
        if (Opal::IsPolygonClockwise(outline.points))
            Opal::ReversePolygon(outline.points);
        m_strokePaths.push_back(outline.Offset(-kStrokeInset));
    }
}

void BoardOutline::BuildFill()
{
    // Uses the hole outlines themselves, not the inset stroke paths, so the fill ends at the
    // hole's edge while the band's inner edge lies on the cells.
    for (const Opal::Polygon& hole : m_holes) {
        Opal::Polygon triangles;
        Opal::Triangulate(hole, triangles);
        for (const Opal::Vector2& p : triangles.points)
            m_fill.push_back({p.x, p.y, 0.0f, 0.0f, kHoleFill});
    }
}

std::vector<OutlineVertex> BoardOutline::BuildShadowBand(float textureWidth, float textureHeight) const
{
    PolylineStroke stroke;
    stroke.width = kBandWidth;
    stroke.cornerRadius = kBandWidth;
    stroke.textureWidth = textureWidth;
    stroke.textureHeight = textureHeight;
    // One stroke serves all the paths: Build appends, so the vertices of each path follow those of
    // the one before.
    for (const Opal::Polygon& path : m_strokePaths) {
        stroke.path = path;
        stroke.Build(3, 0.0f, 1.0f);
    }
    // The vertices are a member of the local stroke, so without the explicit move they would be
    // copied.
    return std::move(stroke.GetVertices());
}
