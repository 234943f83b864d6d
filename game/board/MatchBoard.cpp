/*
 * Turns a level's cell map into live cells and bricks, and turns them back into a map for saving.
 * Setup clears the old board, fills the cells row by row through SetupCell, and only then drops
 * teleport ends without a partner, since that needs the ids of the whole board. The queries read
 * the cell array through the borrowed grid, whose column count also gives the index of a cell, so
 * nothing can be looked up before Setup or after Clear. Moves exchange the owning brick pointers
 * between cells, while cell layer, ground and walls stay where they are. Changes that start a
 * motion or a removal raise the busy flag.
 */
#include "game/board/MatchBoard.h"

#include <algorithm>
#include <cstdlib>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "game/board/BoardRandom.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelMap.h"
#include "game/level/SavedGame.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// How many more times a random colour is drawn against a line at set-up.
constexpr int kRedraws = 63;

}  // namespace

MatchBoard::MatchBoard()
{
    // (-1, -1) marks a slot without an entrance; zeros would not do, because (0, 0) is a real
    // cell.
    for (GridCell& t : m_teleports)
        t = {-1, -1};
}

MatchBoard::~MatchBoard()
{
    // Clear renews the life, so the token is running again while the members are destroyed.
    // Watches taken before this point stay dead all the same.
    m_life.End();
    Clear();
}

void MatchBoard::Clear()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a match board is used on the update thread only");
    // Effects that still hold the old bricks let go of them before they die.
    m_life.Renew();
    m_cells.clear();
    // The grid belongs to the caller, who may delete it once the board is
    // cleared; the glint is drawn over it.
    m_grid = nullptr;
    m_glint.reset();
    for (GridCell& t : m_teleports)
        t = {-1, -1};
    m_hasWalls = false;
}

bool MatchBoard::Setup(const Grid& grid, LevelMap& map, const std::vector<int32_t>& colours, bool generate)
{
    // Comes before the colour check, so a refused list leaves an empty board and not the previous
    // level's. It also begins the new life that the bricks built below are given to watch.
    Clear();
    if (!AreValidLevelColours(colours)) {
        // Every brick the board deals is drawn from this list.
        KLog::print("MatchBoard::Setup: the colour list is empty or holds a kind outside 1..9");
        m_grid = nullptr;
        return false;
    }
    // Must be set before the loop: GetBoardCell works out its index from the grid's column count.
    // The grid is only borrowed and has to stay alive until Clear.
    m_grid = &grid;
    m_gridType = grid.GetGridType();
    m_colours = colours;
    ClearSelection();
    const int columns = grid.GetColumns();
    const int rows = grid.GetRows();
    // A negative size is raised to 0 first; cast straight to size_t it would become a huge count.
    m_cells.resize(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)));
    std::vector<int32_t> entrances;
    std::vector<int32_t> exits;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            GetBoardCell(c, r).brick = std::make_unique<MatchBrick>(grid, m_life.Watch());
            SetupCell(map, c, r, generate, entrances, exits);
        }
    }
    // Has to wait for the full lists, since an entrance in the first row may have its exit in the
    // last.
    SwitchOffUnpairedTeleports(entrances, exits);
    m_glint = m_glintFactory ? m_glintFactory(grid) : nullptr;
    m_busy = m_landed = false;
    GetPuzzleLayers(true);
    return true;
}

// Draws once and, for a generated level, up to 63 times more while the colour would line up with
// its surroundings. The limit guarantees an end when no listed colour fits, for instance with a
// single colour; the last draw is then kept even if it makes a line.
int32_t MatchBoard::RandomColour(const LevelMap& map, int column, int row, bool generate) const
{
    const int n = int(m_colours.size());
    int32_t k = m_colours[size_t(BoardRandomIndex(n))];
    for (int i = 0; generate && i < kRedraws && WouldMatchAtSetup(map, *m_grid, column, row, k); ++i)
        k = m_colours[size_t(BoardRandomIndex(n))];
    return k;
}

void MatchBoard::SetupCell(LevelMap& map, int c, int r, bool generate, std::vector<int32_t>& entrances,
                           std::vector<int32_t>& exits)
{
    BoardCell& bc = GetBoardCell(c, r);
    LevelCell* lc = map.CellAt(c, r);
    // A cell the map doesn't have gets level 0, which IsOpenCell treats as closed.
    if (!lc) {
        bc.cell.Set(0, 0);
        bc.brick->Reset(c, r, 0, 0);
        return;
    }
    bc.cell.Set(lc->cellLevel, lc->cellFlags);
    bc.walls = lc->walls;
    if (lc->walls > 0)
        m_hasWalls = true;
    // The walls are stored before this exit, so a closed cell can still carry the wall it shares
    // with a neighbour.
    if (lc->cellLevel == 0)
        return;
    bc.cell.SetTeleport(lc->teleportIn, lc->teleportOut);
    // The id is used directly as the index, so the range check protects the table; slot 0 stays
    // unused. If two cells share an entrance id, the one set up later takes the slot.
    if (lc->teleportIn >= 1 && lc->teleportIn <= 20)
        m_teleports[lc->teleportIn] = {c, r};
    entrances.push_back(lc->teleportIn);
    exits.push_back(lc->teleportOut);
    if (lc->kind == 0 && !map.IsInitiallyFilled(c, r, m_gridType)) {
        bc.brick->Reset(c, r, 0, 0);
        return;
    }

    int32_t k = lc->kind;
    int32_t s = lc->sack;
    // Looks up a zero-based place in the colour list; 0 means the level has no such colour.
    auto slot = [this](int32_t index) {
        return index >= 0 && index < int32_t(m_colours.size()) ? m_colours[size_t(index)] : 0;
    };
    // A level file names colours by their place in the list, a saved map by the real kind. With
    // colours {4, 7, 2}, kind 2 becomes 7 and butterfly kind 11 becomes 7 + 9 = 16. Kind 5 has no
    // slot and becomes 0, which the next step replaces with a random colour. Resolving a saved map
    // would change its bricks.
    if (!map.IsSaved()) {
        if (IsColourKind(k))
            k = slot(k - 1);
        else if (IsButterflyKind(k))
            k = slot(k - 10) != 0 ? slot(k - 10) + 9 : 0;
        if (s >= 1 && s <= 9)
            s = slot(s - 1);
        else if (s == 10)
            s = RandomColour(map, c, r, generate);
    }
    // Tests lc->kind as well as k, because k may already be resolved. A butterfly whose slot was
    // missing arrives here as 0 and gets a plain random colour; only AnyButterfly is shifted by 9.
    // The placeholder case comes second so that its 0 stays empty and is not dealt a colour.
    if (k < 1 || lc->kind == BrickKind::AnyButterfly) {
        k = RandomColour(map, c, r, generate);
        if (lc->kind == BrickKind::AnyButterfly)
            k += 9;
    } else if (lc->kind == BrickKind::Placeholder && (lc->brickFlags & (BrickFlag::Lockers | BrickFlag::Boxes)) == 0 &&
               lc->groundType == 0) {
        // A placeholder with nothing on it leaves the cell empty.
        k = 0;
    }
    // Written back so that the redraw test of later cells, which reads the map and not the board,
    // sees what was really dealt here. The caller's map is changed by this.
    if (generate) {
        lc->kind = k;
        lc->sack = s;
    }
    bc.brick->Reset(c, r, k, lc->brickFlags);
    bc.brick->SetSack(s);
    bc.ground.Set(lc->groundType, lc->groundFlags, k, lc->brickFlags, s);
}

void MatchBoard::SwitchOffUnpairedTeleports(const std::vector<int32_t>& entrances, const std::vector<int32_t>& exits)
{
    // One exit with the id 50 can serve any entrance, so it keeps every entrance switched on.
    const bool anyExit = std::find(exits.begin(), exits.end(), kAnyTeleport) != exits.end();
    for (BoardCell& bc : m_cells) {
        int32_t in = bc.cell.GetTeleportIn();
        int32_t out = bc.cell.GetTeleportOut();
        // An exit 3 with no entrance 3 on the board becomes 0, and so does an entrance 3 with no
        // exit 3. Exit 50 is kept even when there are no entrances.
        if (out > 0 && out != kAnyTeleport && std::find(entrances.begin(), entrances.end(), out) == entrances.end())
            out = 0;
        if (!anyExit && in > 0 && std::find(exits.begin(), exits.end(), in) == exits.end())
            in = 0;
        bc.cell.SetTeleport(in, out);
    }
}

bool MatchBoard::WouldMatchAtSetup(const LevelMap& map, const Grid& grid, int column, int row, int32_t kind)
{
    // Directions 1 to 4 with their opposites cover each axis once. Two cells are looked at on
    // either side, and two matches on one axis are enough. They needn't touch: for kind 4 between
    // 4 7 and 7 4 the count is 2 as well, which costs just another draw.
    for (int d = 1; d <= 4; ++d) {
        if (!grid.IsValidDirection(d))
            continue;
        int count = 0;
        for (int dir : {int(OppositeDirection(d)), d}) {
            GridCell at{column, row};
            for (int step = 0; step < 2; ++step) {
                GridCell next;
                grid.Step(at, next, dir);
                at = next;
                const LevelCell* lc = map.CellAt(at.column, at.row);
                // A sack counts by its colour and not by the brick's kind. Steps that leave the
                // map give no cell and add nothing.
                if (lc && BrickKindsMatch(kind, lc->sack != 0 ? lc->sack : lc->kind, false))
                    ++count;
            }
        }
        if (count >= 2)
            return true;
    }
    return false;
}

// --- queries -----------------------------------------------------------------

bool MatchBoard::CanStartMove(int column, int row) const
{
    if (!IsInside(column, row))
        return false;
    const MatchBrick& b = GetBrick(column, row);
    const int32_t k = b.GetKind(false);
    if (b.GetFlags() & (BrickFlag::Boxes | BrickFlag::Chains | BrickFlag::Lockers | BrickFlag::Ices))
        return false;
    if (k == 0 || IsBonusKind(k) || k == BrickKind::Faller)
        return false;
    return GetBoardCell(column, row).ground.GetLevel(false) < 1;
}

bool MatchBoard::IsBonusBrick(int column, int row) const
{
    return IsInside(column, row) && IsBonusKind(GetReportedKind(column, row));
}

bool MatchBoard::IsStoneOrLava(int column, int row) const
{
    if (!IsInside(column, row))
        return false;
    const int32_t k = GetReportedKind(column, row);
    // Relies on the stone kinds and lava being numbered without a gap from Stone1 to Lava; a kind
    // inserted between them would count too.
    return k >= BrickKind::Stone1 && k <= BrickKind::Lava;
}

int MatchBoard::GetBoxLevel(int column, int row) const
{
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function that reads the level from the flags.
    return IsInside(column, row) ? ::GetBoxLevel(GetBrick(column, row).GetFlags()) : 0;
}

int MatchBoard::GetChainLevel(int column, int row) const
{
    return IsInside(column, row) ? ::GetChainLevel(GetBrick(column, row).GetFlags()) : 0;
}

bool MatchBoard::HasLocker(int column, int row) const
{
    return IsInside(column, row) && GetLockerLevel(GetBrick(column, row).GetFlags()) > 0;
}

int MatchBoard::GetGroundLevel(int column, int row, bool blocking) const
{
    return IsInside(column, row) ? GetBoardCell(column, row).ground.GetLevel(blocking) : 0;
}

int MatchBoard::GetShownGroundLevel(int column, int row, bool blocking) const
{
    if (!IsInside(column, row) || (GetBoardCell(column, row).ground.GetFlags() & GroundFlag::Lava))
        return 0;
    return GetGroundLevel(column, row, blocking);
}

bool MatchBoard::AreNeighbours(const GridCell& a, const GridCell& b, bool diagonal) const
{
    if (!m_grid)
        return false;
    if (m_grid->AreNeighbours(a.column, a.row, b.column, b.row))
        return true;
    // Corner cells are judged by coordinates alone, which know nothing of the grid's edges, hence
    // the two inside checks.
    return diagonal && m_gridType == Grid::kSquare && m_grid->IsInside(a) && m_grid->IsInside(b) &&
           std::abs(a.column - b.column) == 1 && std::abs(a.row - b.row) == 1;
}

int MatchBoard::GetWallBetweenCells(const GridCell& a, const GridCell& b) const
{
    if (!m_grid || !m_grid->AreNeighbours(a.column, a.row, b.column, b.row))
        return 0;
    int bits = 0;
    // A wall is stored on one of its two cells, so directions 1 to 4 read a and 5 to 8 read b.
    // Each mask picks one side in both types: 0x09 is bits 0 and 3, 0x12 bits 1 and 4, 0x24 bits 2
    // and 5.
    switch (m_grid->GetDirection(a.column, a.row, b.column, b.row)) {
    case 1: bits = GetBoardCell(a.column, a.row).walls & 0x09; break;
    case 2:
    case 3: bits = GetBoardCell(a.column, a.row).walls & 0x12; break;
    case 4: bits = GetBoardCell(a.column, a.row).walls & 0x24; break;
    case 5: bits = GetBoardCell(b.column, b.row).walls & 0x09; break;
    case 6:
    case 7: bits = GetBoardCell(b.column, b.row).walls & 0x12; break;
    case 8: bits = GetBoardCell(b.column, b.row).walls & 0x24; break;
    default: return 0;
    }
    // The low three bits are type 1, which wins if both types are set. Walls of 0x08 seen in
    // direction 1 leave 0x08, with no low bit, so the answer is 2.
    if (bits & 0x07)
        return 1;
    return bits ? 2 : 0;
}

bool MatchBoard::IsUsableBonusBrick(int column, int row) const
{
    const MatchBrick& b = GetBrick(column, row);
    const int32_t k = b.GetKind(false);
    return GetBoardCell(column, row).ground.GetLevel(false) < 1 && IsBonusKind(k) && IsMovableBrick(k, b.GetFlags()) &&
           ::GetChainLevel(b.GetFlags()) == 0;
}

int MatchBoard::CountUsableBonusBricks() const
{
    int n = 0;
    for (int r = 0; r < GetRows(); ++r)
        for (int c = 0; c < GetColumns(); ++c)
            n += IsUsableBonusBrick(c, r) ? 1 : 0;
    return n;
}

int MatchBoard::CountButterflies() const
{
    int n = 0;
    // A brick whose removal has started still lies in its cell, so it has to be left out
    // explicitly.
    for (const BoardCell& bc : m_cells)
        n += IsButterflyKind(bc.brick->GetKind(true)) && !bc.brick->IsBeingRemoved();
    return n;
}

int MatchBoard::CountFallers() const
{
    int n = 0;
    for (const BoardCell& bc : m_cells)
        n += bc.brick->GetKind(true) == BrickKind::Faller && !bc.brick->IsBeingRemoved();
    return n;
}

int MatchBoard::GetPuzzleLayers(bool recount)
{
    if (recount) {
        m_puzzleLayers = 0;
        // Only layers above the first count: levels 0, 1 and 3 give 0 + 0 + 2 = 2. Without the max
        // a closed cell would take one off the sum.
        for (const BoardCell& bc : m_cells)
            m_puzzleLayers += std::max(bc.cell.GetLevel() - 1, 0);
    }
    return m_puzzleLayers;
}

GridCell MatchBoard::GetGroupCentre(const std::vector<GridCell>& g) const
{
    auto n = [&](size_t i, size_t j) { return m_grid->AreNeighbours(g[i].column, g[i].row, g[j].column, g[j].row); };
    const size_t size = g.size();
    if (size == 0)
        return {0, 0};
    if (size == 3)
        return g[1];
    if (size == 4)
        return BoardRandomSign() > 0 ? g[1] : g[2];
    // Row-major order lets the shape be told from a few neighbour tests. An L with its corner at
    // the top left is (0,0) (1,0) (2,0) (0,1) (0,2): cell 0 touches cells 1 and 3, so the corner
    // is chosen. A straight five passes none of the tests above the last and ends at its middle,
    // g[2].
    if (size == 5) {
        if (n(0, 1) && n(0, 3))
            return g[0];
        if (n(4, 1) && n(4, 3))
            return g[4];
        if (n(1, 0) && n(1, 2) && n(1, 3))
            return g[1];
        if (n(3, 0) && n(3, 2) && n(3, 4))
            return g[3];
        if (n(3, 1) && n(3, 2) && n(3, 4))
            return g[3];
        if (!n(1, 0) || !n(1, 2) || !n(1, 4))
            return g[2];
        return g[1];
    }
    if (size == 6) {
        if (n(0, 1) && n(0, 4))
            return g[0];
        if (n(5, 1) && n(5, 4))
            return g[5];
        return g[3];
    }
    if (size % 2 == 1)
        return g[size / 2];
    // Picks one of the two middle cells, g[4] or g[3] for a group of 8. Even sizes here are at
    // least 2, so the subtraction can't wrap.
    return g[size / 2 - size_t(BoardRandomRange(0, 1))];
}

// --- selection and changes ---------------------------------------------------------

void MatchBoard::Select(int column, int row, bool show)
{
    m_selectedColumn = column;
    m_selectedRow = row;
    m_showSelection = show && column >= 0 && row >= 0;
}

bool MatchBoard::GetSelected(int& column, int& row) const
{
    // Without a selection both outputs keep the caller's values.
    if (!HasSelection())
        return false;
    column = m_selectedColumn;
    row = m_selectedRow;
    return true;
}

void MatchBoard::SwapBricks(const GridCell& a, const GridCell& b, bool place)
{
    // Only the pointers change hands, so references to the bricks stay valid. Without place the
    // bricks still carry their old positions.
    std::swap(GetBoardCell(a.column, a.row).brick, GetBoardCell(b.column, b.row).brick);
    if (place) {
        GetBrick(a.column, a.row).PlaceAt(a.column, a.row);
        GetBrick(b.column, b.row).PlaceAt(b.column, b.row);
    }
}

void MatchBoard::MoveBrick(const GridCell& source, const GridCell& target, bool bounce)
{
    std::swap(GetBoardCell(source.column, source.row).brick, GetBoardCell(target.column, target.row).brick);
    // After the swap this is the brick that lay in target, and it must be told its new cell.
    GetBrick(source.column, source.row).PlaceAt(source.column, source.row);
    GetBrick(target.column, target.row).MoveTo(target.column, target.row, bounce);
    m_busy = true;
}

void MatchBoard::MovePathBrick(const GridCell& from, const GridCell& to, bool jump)
{
    std::swap(GetBoardCell(from.column, from.row).brick, GetBoardCell(to.column, to.row).brick);
    GetBrick(from.column, from.row).PlaceAt(from.column, from.row);
    MatchBrick& moved = GetBrick(to.column, to.row);
    if (jump)
        moved.PlaceAt(to.column, to.row);
    else
        moved.MoveTo(to.column, to.row, false);
    m_busy = true;
}

MatchBrick& MatchBoard::RemoveBrick(int column, int row, float delay)
{
    MatchBrick& b = GetBrick(column, row);
    // Only starts the removal: the brick stays in its cell, and IsBlockedForMove refuses it while
    // it is being removed.
    b.StartRemoval(delay);
    m_busy = true;
    return b;
}

void MatchBoard::SaveCells(LevelMap* map, std::vector<int32_t>* colours) const
{
    if (colours)
        *colours = m_colours;
    if (!map)
        return;
    map->Resize(GetColumns(), GetRows());
    // Makes a later SetupCell take the kinds as they are, without looking them up in the colour
    // list.
    map->SetSaved(true);
    for (int c = 0; c < GetColumns(); ++c) {
        for (int r = 0; r < GetRows(); ++r) {
            const BoardCell& bc = GetBoardCell(c, r);
            LevelCell lc;
            // The brick's own kind is stored, with the sack in its own field; the reported kind
            // would mix the two.
            lc.kind = bc.brick->GetKind(true);
            lc.cellLevel = bc.cell.GetLevel();
            lc.groundType = bc.ground.GetLevel(false);
            lc.brickFlags = bc.brick->GetFlags();
            lc.sack = bc.brick->GetSack();
            lc.cellFlags = bc.cell.GetFlags();
            lc.groundFlags = bc.ground.GetFlags();
            lc.walls = bc.walls;
            lc.teleportIn = bc.cell.GetTeleportIn();
            lc.teleportOut = bc.cell.GetTeleportOut();
            map->SetCell(c, r, lc);
        }
    }
}
