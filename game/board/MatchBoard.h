#pragma once

// The live board of one level: one BoardCell per grid cell, each holding the
// brick that lies there (always an object; kind 0 when empty), its cell
// layer, its ground and its wall bits. It sets itself up from a level's cell
// map, answers every question the rules ask about cells and bricks, keeps
// the selected cell, moves brick objects between cells for falling and
// swapping, lets bricks fall and refills the board once per logic step, and
// copies itself back into a cell map for a saved game. It never decides what
// is matched or broken: the level driver and the match controller do.
//
// Queries answer false or 0 for cells outside the grid; the cell accessors
// and the changes expect cells inside it. Update thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/board/BoardGlint.h"
#include "game/board/Lifetime.h"
#include "game/board/MatchBrick.h"
#include "game/board/MatchCell.h"
#include "game/board/MatchGround.h"
#include "game/grid/Grid.h"

class LevelMap;

struct BoardCell {
    std::unique_ptr<MatchBrick> brick;
    MatchCell cell;
    MatchGround ground;
    // Bits 0 and 3: a wall on the right side (type 1, type 2); bits 1 and 4
    // below (square) or lower right (hexagon); bits 2 and 5 lower left. A wall
    // between two cells is stored on the cell above or to the left.
    int32_t walls = 0;
    bool settledLastFrame = true;
};

class MatchBoard {
public:
    // Teleport entrance ids 1..20 enter the table; an exit of 50 takes bricks
    // from any ready entrance.
    static constexpr int kTeleportSlots = 21;
    static constexpr int kAnyTeleport = 50;
    static constexpr float kStagger = 0.02f;

    // (column, row, colour list, out kind, out sack colour).
    using RefillCallback = std::function<void(int, int, const std::vector<int32_t>&, int32_t&, int32_t&)>;
    using TeleportCallback = std::function<void(GridCell from, GridCell to)>;

    MatchBoard();
    ~MatchBoard();
    MatchBoard(const MatchBoard&) = delete;
    MatchBoard& operator=(const MatchBoard&) = delete;

    // Builds the board for a level. `generate` is true for a level started
    // from its file (colour slots are resolved, random colours redrawn against
    // lines and written back into the map) and false for a resumed game. The
    // colour list must hold at least one colour and only colours 1..9; with
    // any other list the board stays empty and the answer is false.
    [[nodiscard]] bool Setup(const Grid& grid, LevelMap& map, const std::vector<int32_t>& colours, bool generate);
    // Drops every cell and brick; the life of the bricks ends first.
    void Clear();

    // The life of the present cells and bricks: it ends when they go (Clear,
    // a new Setup, the board's death) or when the board's owner begins to
    // die (EndLife). Effects that hold bricks or call back into the board
    // watch it.
    LifeWatch GetLife() const { return m_life.Watch(); }
    // The owner is going: every watcher lets go at once, before any part of
    // the board or of its owner is taken down.
    void EndLife() { m_life.End(); }

    void SetRefillCallback(RefillCallback cb) { m_refill = std::move(cb); }
    void SetTeleportCallback(TeleportCallback cb) { m_teleport = std::move(cb); }
    void SetGlintFactory(BoardGlintFactory factory) { m_glintFactory = std::move(factory); }
    BoardGlint* GetGlint() const { return m_glint.get(); }

    // --- cells ---------------------------------------------------------------
    BoardCell& GetBoardCell(int column, int row) { return m_cells[Index(column, row)]; }
    const BoardCell& GetBoardCell(int column, int row) const { return m_cells[Index(column, row)]; }
    MatchBrick& GetBrick(int column, int row) { return *GetBoardCell(column, row).brick; }
    const MatchBrick& GetBrick(int column, int row) const { return *GetBoardCell(column, row).brick; }
    MatchCell& GetCell(int column, int row) { return GetBoardCell(column, row).cell; }
    MatchGround& GetGround(int column, int row) { return GetBoardCell(column, row).ground; }
    // The brick's kind with sacks reported (42 + sack colour).
    int32_t GetReportedKind(int column, int row) const { return GetBrick(column, row).GetKind(false); }
    const std::vector<int32_t>& GetColours() const { return m_colours; }

    const Grid* GetGrid() const { return m_grid; }
    int GetColumns() const { return m_grid ? m_grid->GetColumns() : 0; }
    int GetRows() const { return m_grid ? m_grid->GetRows() : 0; }
    int GetGridType() const { return m_gridType; }
    bool IsInside(int column, int row) const { return m_grid && !m_cells.empty() && m_grid->IsInside(column, row); }
    Opal::Vector2 GetCellCenter(int column, int row) const { return m_grid->GetCellCenter(column, row); }
    Opal::Vector2 GetCellOrigin(int column, int row) const { return m_grid->GetCellOrigin(column, row); }
    bool Step(const GridCell& from, GridCell& to, int d) const { return m_grid->Step(from, to, d); }
    bool IsValidDirection(int d) const { return m_grid->IsValidDirection(d); }

    // --- queries ---------------------------------------------------------------
    // Inside, cell level above 0 and, unless ground is ignored, no blocking
    // ground.
    bool IsOpenCell(int column, int row, bool ignoreGround) const;
    // Open, reported kind 0 and not a no-brick cell.
    bool IsEmptyCell(int column, int row) const;
    // The player may pick the brick / the brick may leave its cell; settled
    // only asks in addition that it is at rest. Never a brick being removed
    // or held.
    bool CanMoveBrick(int column, int row, bool settledOnly) const;
    bool CanSwapBrick(int column, int row, bool settledOnly) const;
    // The brick may take part in a match or be hit by a bonus.
    bool IsBonusTarget(int column, int row, bool settledOnly) const;
    // Open, holding a brick of `kind` (loosely) that is a bonus target: a
    // line of `kind` goes on through the cell.
    bool ExtendsLine(int column, int row, int32_t kind, bool settledOnly) const;
    // The brick may start a listed move: no blocker, not a bonus or faller,
    // no ground at all.
    bool CanStartMove(int column, int row) const;
    bool IsBonusBrick(int column, int row) const;
    bool IsStoneOrLava(int column, int row) const;
    int GetBoxLevel(int column, int row) const;
    int GetChainLevel(int column, int row) const;
    bool HasLocker(int column, int row) const;
    int GetGroundLevel(int column, int row, bool blocking) const;
    // Lava ground shows as 0.
    int GetShownGroundLevel(int column, int row, bool blocking) const;
    // Grid neighbours; with diagonal on a square grid also corner neighbours.
    bool AreNeighbours(const GridCell& a, const GridCell& b, bool diagonal) const;
    // 0 none, 1 a wall of type 1, 2 a wall of type 2.
    int GetWallBetween(const GridCell& a, const GridCell& b) const
    {
        return m_hasWalls ? GetWallBetweenCells(a, b) : 0;
    }
    // A bonus brick the player can fire: no ground over it, not held by a
    // blocker, no chain.
    bool IsUsableBonusBrick(int column, int row) const;
    int CountUsableBonusBricks() const;
    int CountButterflies() const;
    int CountFallers() const;
    int GetPuzzleLayers(bool recount);
    // The cell that stands for a match group (cells in row-major order).
    GridCell GetGroupCentre(const std::vector<GridCell>& group) const;
    bool HasWalls() const { return m_hasWalls; }

    // --- selection -------------------------------------------------------------
    void Select(int column, int row, bool show);
    void ClearSelection() { Select(-1, -1, false); }
    bool GetSelected(int& column, int& row) const;
    bool HasSelection() const { return m_selectedColumn >= 0 && m_selectedRow >= 0; }
    bool IsSelectionShown() const { return m_showSelection; }

    // --- changes ---------------------------------------------------------------
    // Exchanges the brick objects; with place each rests on its new cell.
    void SwapBricks(const GridCell& a, const GridCell& b, bool place);
    // The brick of source moves to target; the empty brick rests in source.
    void MoveBrick(const GridCell& source, const GridCell& target, bool bounce);
    // One conveyor step: the bricks of the two cells trade places; the one
    // now in `from` rests there at once, the one now in `to` slides there
    // from where it stood, or, for a jump, rests there at once too.
    void MovePathBrick(const GridCell& from, const GridCell& to, bool jump);
    MatchBrick& RemoveBrick(int column, int row, float delay);
    // Resets the cell's brick with the refill callback's kind, or a random
    // level colour.
    MatchBrick& SpawnBrick(int column, int row);
    // One logic step: cells and bricks, gravity, the flags, the glint.
    void Update(float dt);
    bool IsBusy() const { return m_busy; }
    // A hit changed the board: the next steps run as while bricks fall.
    void SetBusy() { m_busy = true; }
    bool HasLanded() const { return m_landed; }
    // A finished swap effect reports its landing this way.
    void SetLanded() { m_landed = true; }

    // Copies the board into a saved map (absolute kinds, no path data).
    void SaveCells(LevelMap* map, std::vector<int32_t>* colours) const;

    // --- gravity, teleports, refill (the steps of Update) ------------------------
    bool IsSpawnCell(int column, int row) const;
    bool HasSupplyAbove(int column, int row) const;
    // (-1, -1) when no entrance serves the exit id: ids outside 1..20 (other
    // than 50), an empty table slot, or no ready entrance for 50.
    GridCell GetTeleportSource(int exitId) const;
    bool IsTeleportSourceReady(int column, int row) const;
    void TeleportPull(int column, int row);
    void TryFillCell(int column, int row);
    bool PullBrick(const GridCell& target, const GridCell& source);
    // Whether a brick of `kind` spawned in the empty cell would stand in a
    // line of three or more of its kind once it has come to rest: it lands as
    // far down its column as the cells there are empty, under the bricks
    // below it closed up; the bricks of other columns count where they are.
    bool RefillLinesUp(int column, int row, int32_t kind) const;

    // Whether putting `kind` on the map cell would line up with two equal
    // kinds around it (the set-up's redraw test).
    static bool WouldMatchAtSetup(const LevelMap& map, const Grid& grid, int column, int row, int32_t kind);

private:
    size_t Index(int column, int row) const { return size_t(row) * size_t(m_grid->GetColumns()) + size_t(column); }
    void SetupCell(LevelMap& map, int column, int row, bool generate, std::vector<int32_t>& entrances,
                   std::vector<int32_t>& exits);
    int32_t RandomColour(const LevelMap& map, int column, int row, bool generate) const;
    void SwitchOffUnpairedTeleports(const std::vector<int32_t>& entrances, const std::vector<int32_t>& exits);
    bool IsBlockedForMove(const MatchBrick& b, bool settledOnly) const
    {
        if (settledOnly && !b.IsSettled())
            return true;
        return b.IsBeingRemoved() || b.IsHeld();
    }
    // GetWallBetween on a board with walls.
    int GetWallBetweenCells(const GridCell& a, const GridCell& b) const;
    void RunGravity();
    bool TryDiagonal(const GridCell& target, int x, int row);

    const Grid* m_grid = nullptr;
    int m_gridType = 0;
    LifeToken m_life;
    std::vector<BoardCell> m_cells;
    std::vector<int32_t> m_colours;
    int m_selectedColumn = -1;
    int m_selectedRow = -1;
    bool m_showSelection = false;
    bool m_busy = false;
    bool m_landed = false;
    int m_puzzleLayers = 0;
    bool m_hasWalls = false;
    RefillCallback m_refill;
    GridCell m_teleports[kTeleportSlots];
    TeleportCallback m_teleport;
    BoardGlintFactory m_glintFactory;
    std::unique_ptr<BoardGlint> m_glint;
};

// The cell queries below are inline: gravity, the line search and the move
// listing ask them for every cell several times a step.

inline bool MatchBoard::IsOpenCell(int column, int row, bool ignoreGround) const
{
    if (!IsInside(column, row))
        return false;
    const BoardCell& bc = GetBoardCell(column, row);
    return bc.cell.GetLevel() > 0 && (ignoreGround || bc.ground.GetLevel(true) == 0);
}

inline bool MatchBoard::IsEmptyCell(int column, int row) const
{
    if (!IsInside(column, row))
        return false;
    // The brick first: most cells hold one.
    const BoardCell& bc = GetBoardCell(column, row);
    return bc.brick->GetKind(false) == 0 && bc.cell.GetLevel() > 0 && bc.ground.GetLevel(true) == 0 &&
           (bc.cell.GetFlags() & CellFlag::NoBrick) == 0;
}

inline bool MatchBoard::CanMoveBrick(int column, int row, bool settledOnly) const
{
    if (!IsOpenCell(column, row, false))
        return false;
    const MatchBrick& b = GetBrick(column, row);
    const int32_t k = b.GetKind(false);
    return k != 0 && IsMovableBrick(k, b.GetFlags()) && !IsBlockedForMove(b, settledOnly);
}

inline bool MatchBoard::CanSwapBrick(int column, int row, bool settledOnly) const
{
    if (!IsOpenCell(column, row, false))
        return false;
    const MatchBrick& b = GetBrick(column, row);
    const int32_t k = b.GetKind(false);
    return k != 0 && IsSwappableBrick(k, b.GetFlags()) && !IsBlockedForMove(b, settledOnly);
}

inline bool MatchBoard::IsBonusTarget(int column, int row, bool settledOnly) const
{
    if (!IsOpenCell(column, row, false))
        return false;
    const MatchBrick& b = GetBrick(column, row);
    const int32_t k = b.GetKind(false);
    if (k == 0 || k == BrickKind::Placeholder || (b.GetFlags() & (BrickFlag::Lockers | BrickFlag::Boxes)))
        return false;
    return !IsBlockedForMove(b, settledOnly);
}

inline bool MatchBoard::ExtendsLine(int column, int row, int32_t kind, bool settledOnly) const
{
    // IsOpenCell, the kind and IsBonusTarget with one look-up of the cell.
    if (!IsInside(column, row))
        return false;
    const BoardCell& bc = GetBoardCell(column, row);
    if (bc.cell.GetLevel() <= 0 || bc.ground.GetLevel(true) != 0)
        return false;
    const MatchBrick& b = *bc.brick;
    const int32_t k = b.GetKind(false);
    if (!BrickKindsMatch(k, kind, false))
        return false;
    if (k == 0 || k == BrickKind::Placeholder || (b.GetFlags() & (BrickFlag::Lockers | BrickFlag::Boxes)))
        return false;
    return !IsBlockedForMove(b, settledOnly);
}
