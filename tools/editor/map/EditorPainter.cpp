// The editor's painting rules over the edited map.

#include "tools/editor/map/EditorPainter.h"

#include <algorithm>

namespace {

constexpr int32_t kChainFlags = 2 | 4;
constexpr int32_t kLockerFlags = 128 | 256;
constexpr int32_t kIceFlags = 512 | 1024;
constexpr int32_t kGoldFlag = 4;
constexpr int32_t kLavaGroundFlag = 8;
constexpr int32_t kStatueKind = 39;

// A brush value of 0 is painted like any other; negative values leave the field alone.
void Replace(int32_t& field, int32_t brush)
{
    if (brush >= 0)
        field = brush;
}

// Flags accumulate instead of replacing each other: a field of 2 painted with 4 becomes 6. A brush
// of 0 clears the whole field, and a negative one changes nothing.
void MergeFlags(int32_t& field, int32_t brush)
{
    if (brush == 0)
        field = 0;
    else if (brush > 0)
        field |= brush;
}

void ClearWhenPainted(int32_t& field, int32_t brush)
{
    if (brush >= 0)
        field = 0;
}

// Id 0 passes as well, so painting 0 takes the teleport off a cell.
bool IsTeleportInKept(int32_t id)
{
    return id >= 0 && id <= kMaxTeleportId;
}

bool IsTeleportOutKept(int32_t id)
{
    return IsTeleportInKept(id) || id == kTeleportAnyExit;
}

}  // namespace

PaintOutcome EditorPainter::PaintCell(int column, int row, const EditorBrush& brush, int edge)
{
    PaintOutcome outcome;
    // The merge works on a local copy, and the map sees none of it until SetCell. The rules that
    // follow judge the merged cell, so they also react to values that were there before this
    // brush.
    LevelCell cell;
    if (!m_map.GetCell(column, row, cell))
        return outcome;
    Replace(cell.kind, brush.kind);
    Replace(cell.cellLevel, brush.cellLevel);
    Replace(cell.groundType, brush.groundType);
    Replace(cell.sack, brush.sack);
    MergeFlags(cell.brickFlags, brush.brickFlags);
    MergeFlags(cell.cellFlags, brush.cellFlags);
    MergeFlags(cell.groundFlags, brush.groundFlags);
    if (IsTeleportInKept(brush.teleportIn))
        cell.teleportIn = brush.teleportIn;
    else if (brush.teleportIn > kMaxTeleportId)
        outcome.teleportIdsExhausted = true;
    if (IsTeleportOutKept(brush.teleportOut))
        cell.teleportOut = brush.teleportOut;
    else if (brush.teleportOut > kMaxTeleportId)
        outcome.teleportIdsExhausted = true;

    if (cell.cellLevel == 0 && (cell.cellFlags > 0 || cell.brickFlags > 0))
        cell.cellLevel = 1;
    // This must run before the lava rule, which looks for ground type 1. Empty ground painted with
    // flags 12 (lava 8 and gold 4) first becomes type 1 and then type 2.
    if (cell.groundType == 0 && cell.groundFlags > 0)
        cell.groundType = 1;
    if (cell.groundType == 1 && (cell.groundFlags & kLavaGroundFlag))
        cell.groundType = (cell.groundFlags & kGoldFlag) ? 2 : 1;
    // Bombs and bonus bricks never sit on gold.
    if (cell.kind >= 19 && cell.kind <= 29)
        cell.groundFlags &= ~kGoldFlag;
    // A locker excludes chains and ice: brick flags 642 (2, 128 and 512) come down to 128. The
    // check uses the merged flags, so chains painted onto an existing locker are dropped too.
    if (cell.brickFlags & kLockerFlags) {
        cell.brickFlags &= ~(kChainFlags | kIceFlags);
        if (cell.kind == kStatueKind)
            cell.kind = 0;
    }

    const int32_t t = brush.teleportIn;
    if (t > 0 && t <= kMaxTeleportId) {
        // The scan may also clear the id stored in the painted cell itself. That does no harm,
        // because the local copy still holds it and SetCell writes it back afterwards.
        for (int c = 0; c < m_map.GetWidth(); ++c)
            for (int r = 0; r < m_map.GetHeight(); ++r)
                if (LevelCell* other = m_map.CellAt(c, r); other != nullptr && other->teleportIn == t)
                    other->teleportIn = 0;
        // Painting 19 offers 20; painting 20 offers 20 again and reports that the ids are used up.
        outcome.nextTeleportIn = std::min(t + 1, kMaxTeleportId);
        if (t == kMaxTeleportId)
            outcome.teleportIdsExhausted = true;
    }
    m_map.SetCell(column, row, cell);
    // Path and wall come after SetCell because they change the map's cells directly. In the
    // opposite order the local copy would overwrite their result with the old values.
    PaintPath(column, row, brush.pathIndex);
    PaintWall(column, row, brush.walls, edge);
    return outcome;
}

void EditorPainter::EraseCell(int column, int row, const EditorBrush& brush, int edge)
{
    LevelCell cell;
    if (!m_map.GetCell(column, row, cell))
        return;
    ClearWhenPainted(cell.kind, brush.kind);
    ClearWhenPainted(cell.cellLevel, brush.cellLevel);
    ClearWhenPainted(cell.groundType, brush.groundType);
    ClearWhenPainted(cell.sack, brush.sack);
    ClearWhenPainted(cell.brickFlags, brush.brickFlags);
    ClearWhenPainted(cell.cellFlags, brush.cellFlags);
    ClearWhenPainted(cell.groundFlags, brush.groundFlags);
    ClearWhenPainted(cell.teleportIn, brush.teleportIn);
    ClearWhenPainted(cell.teleportOut, brush.teleportOut);
    m_map.SetCell(column, row, cell);
    // The 0 is passed whatever the brush holds, so path and wall are erased even when those brush
    // fields are -1.
    PaintPath(column, row, 0);
    PaintWall(column, row, 0, edge);
}

int EditorPainter::GetPathEnd(int p) const
{
    int end = 0;
    for (int c = 0; c < m_map.GetWidth(); ++c)
        for (int r = 0; r < m_map.GetHeight(); ++r)
            if (const LevelCell* cell = m_map.CellAt(c, r); cell != nullptr && cell->pathIndex == p)
                end = std::max(end, cell->pathCode);
    return end;
}

void EditorPainter::PaintPath(int column, int row, int c)
{
    LevelCell* cell = m_map.CellAt(column, row);
    if (cell == nullptr || c < 0)
        return;
    // When erasing, the path to cut is the cell's own; when painting, it is the path of the brush.
    const int p = c != 0 ? c : cell->pathIndex;
    const int d = cell->pathCode;
    // Cuts path p from order `from` on.
    auto cutFrom = [this, p](int from) {
        for (int x = 0; x < m_map.GetWidth(); ++x)
            for (int y = 0; y < m_map.GetHeight(); ++y)
                if (LevelCell* other = m_map.CellAt(x, y);
                    other != nullptr && other->pathIndex == p && other->pathCode >= from) {
                    other->pathIndex = 0;
                    other->pathCode = 0;
                }
    };
    if (c == 0) {
        // The order is passed by value, so the cut still covers the rest of the path after this
        // cell's own order is set to 0.
        if (p != 0)
            cutFrom(d);
        return;
    }
    if (d != 0)
        return;  // a cell belongs to one path
    const int e = GetPathEnd(c);
    // A path without cells starts here with order 1, and no neighbour is needed.
    if (e == 0) {
        cell->pathIndex = c;
        cell->pathCode = 1;
        return;
    }
    int g = 0;
    bool touches = false;
    // Directions the grid does not have are skipped, so one loop serves square and hexagonal
    // grids. When several neighbours belong to the path, the one with the highest order counts.
    for (int dir = 1; dir <= 8; ++dir) {
        GridCell next;
        if (!m_grid.IsValidDirection(dir) || !m_grid.Step(GridCell{column, row}, next, dir))
            continue;
        const LevelCell* n = m_map.CellAt(next.column, next.row);
        if (n != nullptr && n->pathIndex == c) {
            touches = true;
            g = std::max(g, n->pathCode);
        }
    }
    if (!touches)
        return;
    // Take a path with orders 1 to 5. Next to 5, the new cell becomes 6. When the highest
    // neighbour is 3, orders 4 and 5 are cut and the new cell becomes 4, so the orders stay
    // without gaps.
    if (g == e) {
        cell->pathIndex = c;
        cell->pathCode = e + 1;
    } else if (g > 0 && g < e) {
        cutFrom(g + 1);
        cell->pathIndex = c;
        cell->pathCode = g + 1;
    }
}

void EditorPainter::PaintWall(int column, int row, int w, int edge)
{
    if (w < 0)
        return;
    // In a hexagonal grid the rows are offset, so the column of an upper neighbour depends on the
    // row. From column 3 in row 4, up-left is column 2 and up-right column 3 of row 3; from column
    // 3 in row 5 they are columns 3 and 4 of row 4.
    const bool hex = m_grid.GetGridType() == Grid::kHexPointy;
    const bool evenRow = (row % 2) == 0;
    int c = column;
    int r = row;
    int wallBit = 0;
    int bambooBit = 0;
    switch (edge) {
    case GridRight: wallBit = EditorWall::Right, bambooBit = EditorWall::BambooRight; break;
    case GridDown: wallBit = EditorWall::Lower, bambooBit = EditorWall::BambooLower; break;
    case GridLeft: c = column - 1, wallBit = EditorWall::Right, bambooBit = EditorWall::BambooRight; break;
    case GridUp: r = row - 1, wallBit = EditorWall::Lower, bambooBit = EditorWall::BambooLower; break;
    case GridDownRight:
        if (hex)
            wallBit = EditorWall::Lower, bambooBit = EditorWall::BambooLower;
        break;
    case GridDownLeft:
        if (hex)
            wallBit = EditorWall::LowerLeft, bambooBit = EditorWall::BambooLowerLeft;
        break;
    case GridUpLeft:
        if (hex)
            r = row - 1, c = evenRow ? column - 1 : column, wallBit = EditorWall::Lower,
            bambooBit = EditorWall::BambooLower;
        break;
    case GridUpRight:
        if (hex)
            r = row - 1, c = evenRow ? column : column + 1, wallBit = EditorWall::LowerLeft,
            bambooBit = EditorWall::BambooLowerLeft;
        break;
    default: break;
    }
    LevelCell* cell = m_map.CellAt(c, r);
    // No bit is set for an edge of 0 or for a diagonal on a square grid, and the neighbour that
    // should hold the edge may not exist; nothing is painted then.
    if (wallBit == 0 || cell == nullptr)
        return;
    // The two kinds have separate bits, so one edge can carry both: a wall and then a bamboo wall
    // on the right edge give 1 + 8 = 9, and painting 0 clears both.
    if (w == 0)
        cell->walls &= ~(wallBit | bambooBit);
    else if (w == 1)
        cell->walls |= wallBit;
    else if (w == 2)
        cell->walls |= bambooBit;
}
