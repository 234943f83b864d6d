// One logic step of the board: bricks fall into emptied cells (straight down
// where they can, sideways round obstacles where nothing comes straight
// down), pass through teleports, and new bricks appear in the spawn cells.
// A brick moves at most one cell per pull and the empty brick it leaves waits
// 0.02 s before the cell can be filled again, so a column falls one brick
// after another with a 0.02 s stagger.

#include <algorithm>

#include "game/board/BoardRandom.h"
#include "game/board/MatchBoard.h"
#include "game/kinds/BrickKinds.h"

void MatchBoard::Update(float dt)
{
    if (!m_grid || m_cells.empty())
        return;
    m_busy = false;
    m_landed = false;
    m_puzzleLayers = 0;
    for (BoardCell& bc : m_cells) {
        bc.cell.Update(dt);
        bc.settledLastFrame = bc.brick->IsSettled();
        bc.brick->Update(dt);
        bc.ground.Update(dt);
    }
    RunGravity();
    for (BoardCell& bc : m_cells) {
        const bool settled = bc.brick->IsSettled();
        const int32_t kind = bc.brick->GetKind(false);
        if (!bc.settledLastFrame && settled && kind != 0)
            m_landed = true;
        bc.settledLastFrame = settled;
        if (!m_busy && kind != 0 && !settled)
            m_busy = true;
        m_puzzleLayers += std::max(bc.cell.GetLevel() - 1, 0);
    }
    if (m_glint)
        m_glint->Update(dt);
}

void MatchBoard::RunGravity()
{
    const int columns = GetColumns();
    const int rows = GetRows();
    // Both steps act on empty cells only: a cell whose brick has a kind is
    // passed over at once (a pull changes the kinds of the cells it touches,
    // so each cell's kind is read when its turn comes).
    for (int r = 0, i = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++i) {
            if (m_cells[size_t(i)].brick->GetKind(false) != 0)
                continue;
            TeleportPull(c, r);
            TryFillCell(c, r);
        }
    }
    for (int r = 0, i = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++i) {
            const BoardCell& bc = m_cells[size_t(i)];
            if (bc.brick->GetKind(false) != 0 || bc.ground.GetLevel(false) >= 1 || !bc.brick->IsSettled() ||
                bc.cell.GetTeleportOut() >= 1 || !IsSpawnCell(c, r))
                continue;
            MatchBrick& b = SpawnBrick(c, r);
            const Opal::Vector2 centre = GetCellCenter(c, r);
            b.SetPosition(centre.x, centre.y - float(m_grid->GetCellHeight()) * 0.5f);
            b.MoveTo(c, r, true);
            b.StartAppear(0.0f);
            b.Delay(kStagger);
        }
    }
}

MatchBrick& MatchBoard::SpawnBrick(int column, int row)
{
    int32_t kind = 0;
    int32_t sack = 0;
    if (m_refill)
        m_refill(column, row, m_colours, kind, sack);
    if (kind == 0 && !m_colours.empty())
        kind = m_colours[size_t(BoardRandomIndex(int(m_colours.size())))];
    MatchBrick& b = GetBrick(column, row);
    b.Reset(column, row, kind, 0);
    if (sack > 0)
        b.SetSack(sack);
    return b;
}

bool MatchBoard::PullBrick(const GridCell& target, const GridCell& source)
{
    if (!CanSwapBrick(source.column, source.row, true) || GetWallBetween(source, target) != 0)
        return false;
    if (m_hasWalls && m_gridType == Grid::kSquare) {
        // A diagonal slide needs one corner path without walls.
        const GridCell a{target.column, source.row};
        const GridCell b{source.column, target.row};
        const bool viaA = GetWallBetween(target, a) != 0 || GetWallBetween(a, source) != 0;
        const bool viaB = GetWallBetween(target, b) != 0 || GetWallBetween(b, source) != 0;
        if (viaA && viaB)
            return false;
    }
    if (!GetBrick(source.column, source.row).IsSettled() || !GetBrick(target.column, target.row).IsSettled())
        return false;
    MoveBrick(source, target, true);
    GetBrick(source.column, source.row).Delay(kStagger);
    return true;
}

bool MatchBoard::TryDiagonal(const GridCell& target, int x, int row)
{
    // The brick beside the empty cell slides only when it cannot fall
    // straight down itself.
    if (IsEmptyCell(x, row) && GetWallBetween({x, row}, {x, row - 1}) == 0)
        return false;
    return PullBrick(target, {x, row - 1});
}

void MatchBoard::TryFillCell(int c, int r)
{
    if (!IsEmptyCell(c, r))
        return;
    const GridCell target{c, r};
    if (m_gridType == Grid::kSquare) {
        if (PullBrick(target, {c, r - 1}) || HasSupplyAbove(c, r))
            return;
        const int s = BoardRandomSign();
        if (!TryDiagonal(target, c - s, r))
            TryDiagonal(target, c + s, r);
    } else if (m_gridType == Grid::kHexPointy) {
        const int x = (r & 1) ? c + 1 : c - 1;
        if (BoardRandomSign() == -1) {
            if (!TryDiagonal(target, x, r))
                PullBrick(target, {c, r - 1});
        } else if (!PullBrick(target, {c, r - 1})) {
            TryDiagonal(target, x, r);
        }
    } else {
        if (PullBrick(target, {c, r - 1}) || HasSupplyAbove(c, r))
            return;
        const int s = BoardRandomSign();
        if (c % 2 == 0) {
            if (!IsEmptyCell(c - s, r) && PullBrick(target, {c - s, r - 1}))
                return;
            if (!IsEmptyCell(c + s, r))
                PullBrick(target, {c + s, r - 1});
        } else {
            if (!IsEmptyCell(c - s, r + 1) && PullBrick(target, {c - s, r}))
                return;
            if (!IsEmptyCell(c + s, r + 1))
                PullBrick(target, {c + s, r});
        }
    }
}

bool MatchBoard::HasSupplyAbove(int c, int r) const
{
    const int startRow = r;
    for (; r >= -1; --r) {
        if (!IsInside(c, r))
            return false;
        const BoardCell& bc = GetBoardCell(c, r);
        if (bc.cell.GetLevel() < 1 || bc.ground.GetLevel(true) > 0)
            return false;
        const int32_t kind = bc.brick->GetKind(false);
        const int32_t flags = bc.brick->GetFlags();
        if (kind != 0 && IsSwappableBrick(kind, flags))
            return true;
        if (bc.cell.GetTeleportOut() > 0 && !IsTeleportSourceReady(c, r))
            return false;
        if (IsSpawnCell(c, r))
            return true;
        if (kind != 0 || !IsSwappableBrick(0, flags))
            return false;
        // No brick ever passes a no-brick cell: what lies under it is filled
        // from the side, as the set-up's supply paths assume.
        if (r != startRow && (bc.cell.GetFlags() & CellFlag::NoBrick))
            return false;
        if (GetWallBetween({c, r}, {c, r - 1}) != 0)
            return false;
    }
    return false;
}

bool MatchBoard::IsSpawnCell(int c, int r) const
{
    if (!IsEmptyCell(c, r))
        return false;
    const auto exists = [this](int x, int y) { return IsOpenCell(x, y, true); };
    const auto open = [this](int x, int y) { return IsOpenCell(x, y, false); };
    if (m_gridType == Grid::kSquare) {
        if (exists(c, r - 1) || open(c + 1, r - 1))
            return false;
        return !open(c - 1, r - 1);
    }
    if (m_gridType == Grid::kHexPointy) {
        if (r & 1) {
            if (exists(c + 1, r - 1) && exists(c, r - 1))
                return false;
            return !open(c + 1, r - 1) && !open(c, r - 1);
        }
        if ((exists(c - 1, r - 1) && exists(c, r - 1)) || open(c - 1, r - 1))
            return false;
        return !open(c, r - 1);
    }
    return true;
}

GridCell MatchBoard::GetTeleportSource(int exitId) const
{
    if (exitId == kAnyTeleport) {
        // Every id once, in random order.
        bool tried[kTeleportSlots] = {};
        for (int left = kTeleportSlots - 1; left > 0;) {
            const int id = BoardRandomRange(1, kTeleportSlots - 1);
            if (tried[id])
                continue;
            tried[id] = true;
            --left;
            const GridCell t = m_teleports[id];
            if (t.column >= 0 && CanSwapBrick(t.column, t.row, true))
                return t;
        }
        return {-1, -1};
    }
    // The table has entries 1..20 only; any other id has no entrance.
    if (exitId < 1 || exitId >= kTeleportSlots)
        return {-1, -1};
    return m_teleports[exitId];
}

bool MatchBoard::IsTeleportSourceReady(int column, int row) const
{
    if (!IsInside(column, row))
        return false;
    const int32_t out = GetBoardCell(column, row).cell.GetTeleportOut();
    if (out <= 0)
        return false;
    const GridCell s = GetTeleportSource(out);
    if (!IsInside(s.column, s.row))
        return false;
    const MatchBrick& b = GetBrick(s.column, s.row);
    return b.GetKind(false) != 0 && IsSwappableBrick(b.GetKind(false), b.GetFlags());
}

void MatchBoard::TeleportPull(int c, int r)
{
    const int32_t exitId = GetBoardCell(c, r).cell.GetTeleportOut();
    if (exitId <= 0 || !IsEmptyCell(c, r))
        return;
    const GridCell source = GetTeleportSource(exitId);
    if (!IsInside(source.column, source.row) || !CanSwapBrick(source.column, source.row, true))
        return;
    const GridCell target{c, r};
    SwapBricks(source, target, true);
    MatchBrick& b = GetBrick(c, r);
    const Opal::Vector2 centre = GetCellCenter(c, r);
    b.SetPosition(centre.x, centre.y - float(m_grid->GetCellHeight()) / 2.5f);
    b.MoveTo(c, r, true);
    b.StartAppear(0.0f);
    b.Delay(kStagger);
    GetCell(source.column, source.row).StartPortalPulse();
    GetCell(c, r).StartPortalPulse();
    if (m_teleport)
        m_teleport(source, target);
}
