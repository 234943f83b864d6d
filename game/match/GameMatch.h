#pragma once

// The board of one level and what drives it, logic only: it owns the board
// model, the grid, the swap controller, the statistics, the level's targets
// and the bonus table; it starts a level from its records, forwards the
// player's cell events to the controller, and each logic step resolves what
// landed (matches collapse into bombs or break their cells, bonus swaps
// fire), fires timed bonuses, lists the possible moves once the board is
// quiet, rescues a board without moves, lets the board fall and refill and
// counts the seconds on a fixed 0.01 s ticker. Listeners hear of everything.
//
// Drawing, the grid widget and the concrete effects are not here: effects go
// to the borrowed BoardEffectLayer, bonuses are GameBonus entries set into
// the table, and the widget side feeds the OnCell* calls and the visibility
// and input flags. Update thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/math/Vector.h"
#include "game/board/MatchBoard.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/match/GameBonus.h"
#include "game/match/GameMatchListener.h"
#include "game/match/GameMatchServices.h"
#include "game/match/IntervalTicker.h"
#include "game/match/LevelQueries.h"
#include "game/match/LevelTargets.h"
#include "game/match/MatchControllerSwap.h"

class BoardEffectLayer;
class ComputerMatch;
class Grid;
class LevelMap;

namespace BreakMode {
enum : int {
    // Part of a match group, a blocker next to one, or a collapsing group's
    // cell that cannot collapse.
    Match = 0,
    // Struck by a bonus or an explosion.
    Direct = 1,
};
}  // namespace BreakMode

// Conditions of GameMatch::FindRandomCell, besides a settled brick that can
// move.
namespace RandomCell {
enum : int {
    // No box, chain, locker or ice, no ground, not empty, not a bonus brick
    // and not a faller.
    Plain = 1,
    NoStoneOrLava = 2,
    NoBonus = 4,
    // Not of a kind an open target still collects.
    NoTargetKind = 8,
    NoFaller = 16,
};
}  // namespace RandomCell

class GameMatch : public GameMatchServices, public MatchControllerListener {
public:
    static constexpr int kColumns = 13;
    static constexpr int kRows = 10;
    static constexpr float kTickPeriod = 0.01f;
    // Ticks of no action before a hint, and what the counter restarts at.
    static constexpr int kHintTicks = 600;

    GameMatch();
    ~GameMatch() override;
    GameMatch(const GameMatch&) = delete;
    GameMatch& operator=(const GameMatch&) = delete;

    // Once, before the first level. The effect layer is borrowed and may be
    // null (no effects); once it dies the driver goes on without effects.
    void Init(BoardEffectLayer* effects);
    // The effect layer while it lives, else null.
    BoardEffectLayer* GetEffects() const { return m_effectsLife.IsAlive() ? m_effects : nullptr; }
    // Loads a level; stats restore a stored game (null for a new level).
    // Returns the board's set-up answer; the parts are rebuilt either way.
    [[nodiscard]] bool StartLevel(LevelMap& map, const LevelInfo& info, const std::vector<int32_t>& colours,
                                  const BoardStats* stats, uint8_t ignored, bool newLevel);
    bool SaveState(LevelMap* map, LevelInfo* info, std::vector<int32_t>* colours) const;
    // One logic step of dt seconds; nothing while hidden or before a level.
    void Update(float dt);

    // Listeners are borrowed; each hears every notification in the order
    // they were added, once.
    void AddListener(GameMatchListener* listener);
    void RemoveListener(GameMatchListener* listener);
    const std::vector<GameMatchListener*>& GetListeners() const { return m_listeners; }
    // Ids 1..17; other ids are refused.
    void SetBonus(int id, std::unique_ptr<GameBonus> bonus);
    GameBonus* GetBonus(int id) const;

    // --- input from the grid widget -------------------------------------------
    void OnCellEnter(int column, int row);
    void OnCellLeave(int column, int row);
    void OnCellLeavePressed(int column, int row);
    void OnCellDown(int column, int row);
    void OnCellDrag(int fromColumn, int fromRow, int toColumn, int toRow);
    void OnCellUp(int column, int row);

    // --- MatchControllerListener ------------------------------------------------
    void OnSwapMatched(const GridCell& cell, int total) override;
    void OnMatch(const GridCell& cell, int size) override;
    void OnWrongSwap(const GridCell& cell) override;
    void OnCellAction(const GridCell& cell, int action) override;

    // --- GameMatchServices --------------------------------------------------------
    void BreakCell(const GridCell& cell, int mode) override;
    bool IsTargetKind(int kind) const override;
    // A negative column or row means the centre cell.
    Opal::Vector2 GetCellPosition(int column, int row) const override;
    // The cell under a screen point, through the screen mapping.
    bool HitTestScreen(float x, float y, int& column, int& row) const;
    bool IsVisible() const override { return m_visible; }
    LifeWatch GetLife() const override { return m_board.GetLife(); }

    // --- visibility, pausing, limits ----------------------------------------------
    // Hiding a shown board clears the effects of every layer of the screen.
    void SetVisible(bool visible);
    // Turning input back on lets the next update run a resolution pass.
    void SetMouseVisible(bool visible);
    void SetPaused(bool hideInput, bool stop);
    // The grid widget's own input flag (its visibility is the board's).
    bool IsLayoutInputOn() const { return m_layoutInput; }
    void AddMoves(int n);
    void AddSeconds(int n);
    int GetMovesLimit() const;
    int GetSecondsLimit() const;
    int GetPlayType() const;
    bool IsLimitReached() const;
    // The targets are all reached and, when asked, the board and the effects
    // are quiet.
    bool IsLevelComplete(bool needBoardIdle, bool needEffectsIdle) const;
    bool IsInputLocked() const;
    bool IsBusy(bool withEffects) const;
    // Where the board's top-left corner lies on the screen, and how many
    // screen units one board unit covers on each axis (the board's scale
    // and its ancestors').
    void SetScreenMapping(Opal::Vector2 origin, Opal::Vector2 scale)
    {
        m_origin = origin;
        m_scale = scale;
    }

    // --- queries --------------------------------------------------------------------
    int32_t GetBrickKind(int column, int row, int32_t* flags) const;
    int32_t GetCellType(int column, int row, int32_t* flags) const;
    void ClearSelection() { m_board.ClearSelection(); }
    MatchBoard& GetBoard() { return m_board; }
    const MatchBoard& GetBoard() const { return m_board; }
    BoardStats& GetStats() { return m_stats; }
    const BoardStats& GetStats() const { return m_stats; }
    const LevelInfo* GetLevel() const { return m_level.get(); }
    const LevelTargets* GetTargets() const { return m_targets.get(); }
    MatchControllerSwap* GetController() { return m_controller.get(); }
    // The board clock: seconds of this level, standing still while stopped.
    float GetClock() const { return m_clock; }
    int GetPossibleMoveCount() const { return m_possibleMoveCount; }
    const std::vector<PossibleMove>& GetPossibleMoves() const { return m_possibleMoves; }
    int GetIdleTicks() const { return m_idleTicks; }
    int GetPendingBonusCount() const { return int(m_timedBonuses.size()); }
    // Touch play: a selection is shown and reported on release. Read by the
    // swap controller each level makes, so it counts from the next level on.
    void SetTouchMode(bool on) { m_touchMode = on; }
    bool IsTouchMode() const { return m_touchMode; }
    // While on, the computer player makes a move whenever the board is quiet.
    void SetAutoPlay(bool on) { m_autoPlay = on; }
    bool IsAutoPlay() const { return m_autoPlay; }
    // While on, a new brick takes no colour that lines up where it comes to
    // rest, so that the board settles: the top panel turns it on once the
    // finale's last bomb has fired; each level starts with it off.
    void SetQuietRefill(bool on) { m_quietRefill = on; }
    bool IsQuietRefill() const { return m_quietRefill; }
    // The move the last hint showed; empty before any.
    const PossibleMove& GetLastHint() const { return m_lastHint; }

    // --- resolution -------------------------------------------------------------------
    void HitCellLayer(const GridCell& cell);
    // Adds the neighbours of a group that a match may break (a cell may be
    // listed twice; the group's own cells are taken out).
    void CollectBlockerCells(const MatchGroup& group, std::vector<std::pair<int, int>>& cells) const;
    // Breaks the blockers among cells that are sorted and unique.
    void BreakNeighbourBlockers(const std::vector<std::pair<int, int>>& cells);
    bool CollapseMatch(const MatchGroup& group, const std::vector<GridCell>& swapped);
    void BreakStatue(int column, int row);
    bool UnlockAreas();
    void UnlockArea(int column, int row);
    // Fires now (delay 0 or less) or after the delay; false without a bonus
    // at id or when it refuses.
    bool ApplyBonus(int column, int row, int id, float delay);
    void ResolveBonusSwap(const SwapRecord& swap, const std::vector<GridCell>& swapped);
    // A bonus dropped from the panel at a screen point: on a cell it fires
    // there, off the grid it fires anywhere (listeners hear -1, -1); counted
    // as from the panel. False without a bonus at id or when it refuses.
    bool ApplyBonusAtPoint(float x, float y, int id);
    // While a bonus is dragged: with show and an id, marks the cells the
    // bonus would hit from the cell under the point (false off the grid or
    // when it cannot go there); otherwise clears every mark (true).
    bool PreviewBonusAtPoint(float x, float y, int id, bool show);
    // Up to 128 random cells (the application's generator) for a settled
    // brick that can move and meets the RandomCell conditions; the cell is
    // written to the outputs given.
    bool FindRandomCell(int* column, int* row, int conditions) const;
    // With more than one possible move listed, up to 9 random cells for a
    // settled brick that can move and has a chain level below 2, which gets
    // a chain flown onto it; false when none is found.
    bool ChainRandomBrick();
    const Grid* GetGrid() const { return m_grid.get(); }

    // --- fallers ----------------------------------------------------------------------
    void MarkFallerExits();
    void CollectFallers();

    // --- conveyor paths ---------------------------------------------------------------
    // One step of a path: the brick of `from` moves to `to`; a jump joins
    // cells that are not neighbours.
    struct PathStep {
        GridCell from;
        GridCell to;
        bool jump = false;
    };
    struct BoardPath {
        std::vector<PathStep> steps;
        int pending = 0;
        // A cell of the path is covered: it does not move and loses its moves.
        bool blocked = false;
    };
    // Rebuilds the paths from the map's path index and code of every cell.
    void SetupPaths(const LevelMap& map);
    void AdvancePaths();
    // Ready paths with pending moves move every brick one step along.
    void MovePaths();
    const std::vector<BoardPath>& GetPaths() const { return m_paths; }

    // --- butterflies ------------------------------------------------------------------
    // Spawn cells: per column the lowest open cell below row 0 with nothing
    // open below it and no teleport.
    void FindBottomCells();
    const std::vector<GridCell>& GetBottomCells() const { return m_bottomCells; }
    // After a player's move: queues the butterflies on the board to climb
    // and may turn a spawn cell's brick into a butterfly.
    void SpawnButterfly();
    // Queued butterflies climb one cell (straight up first, else a diagonal)
    // or, in their top cell, leave the board.
    void MoveButterflies(float dt);
    int GetQueuedButterflies() const { return int(m_butterflies.size()); }

private:
    struct TimedBonus {
        float delay = 0.0f;
        int column = 0;
        int row = 0;
        int id = 0;
    };
    struct QueuedButterfly {
        // Kind, column, row.
        ButterflyInfo info;
        float waiting = 0.0f;
    };

    template <typename F>
    void Notify(F&& f)
    {
        for (GameMatchListener* l : m_listeners)
            f(*l);
    }
    void RunResolutionPass();
    void RunTimedBonuses(float dt);
    void UpdatePossibleMoves(bool falling, bool landedAtStart);
    void RescueNoMoves();
    void RunComputerPlayer();
    void OnTick(int tick, bool falling);
    void ShowHint();
    void ShimmerCells();
    void MarkAction();
    bool AreTargetsDone() const;
    // No layer, or no effect running on any layer of the screen.
    bool AreEffectsIdle() const;
    // Counts a brick taken by a hit or a collapse toward an open target.
    void CountTargetKind(int32_t kind);
    void HitBrick(const GridCell& cell, int mode);
    // The burst of one overlay level that a hit peeled off.
    static void ShowPeel(BoardEffectLayer& fx, Opal::Vector2 at, int32_t flag, bool bonusBrick);
    // Removes the collapsing group's other bricks and turns the target into
    // the bomb of the group's size.
    void FinishCollapse(const MatchGroup& matchable, const GridCell& target, int32_t kind, int size);
    bool TryClimb(const QueuedButterfly& q, bool& boardAbove);
    void SetClimbedWings(MatchBrick& climber, const GridCell& at);
    void FireBonusSwapPair(const SwapRecord& swap, int ea, int eb, bool plainSwapped);
    bool IsInsideCell(const GridCell& c) const { return m_board.IsInside(c.column, c.row); }

    std::vector<GameMatchListener*> m_listeners;
    std::unique_ptr<MatchControllerSwap> m_controller;
    // Borrows the controller and the board; made with each level.
    std::unique_ptr<ComputerMatch> m_computer;
    MatchBoard m_board;
    BoardStats m_stats;
    std::unique_ptr<LevelInfo> m_level;
    std::unique_ptr<Grid> m_grid;
    BoardEffectLayer* m_effects = nullptr;
    LifeWatch m_effectsLife;
    std::unique_ptr<LevelTargets> m_targets;
    std::vector<std::unique_ptr<GameBonus>> m_bonuses;
    std::vector<TimedBonus> m_timedBonuses;
    std::vector<QueuedButterfly> m_butterflies;
    std::vector<GridCell> m_bottomCells;
    std::vector<BoardPath> m_paths;
    std::vector<PossibleMove> m_possibleMoves;
    int m_possibleMoveCount = -1;
    PossibleMove m_lastHint;
    float m_clock = 0.0f;
    float m_lastActionTime = 0.0f;
    int m_idleTicks = 0;
    // The step's time, for the butterflies that wait in the resolution pass.
    float m_passDt = 0.0f;
    // Scratch lists of the resolution pass, kept so a pass allocates nothing
    // once the board has had matches of its sizes.
    std::vector<MatchGroup> m_passGroups;
    std::vector<GridCell> m_passSwapped;
    std::vector<std::pair<int, int>> m_passBlockers;
    std::vector<SwapRecord> m_passBonusSwaps;
    MatchGroup m_collapseMatchable;
    std::vector<int32_t> m_collapseKinds;
    IntervalTicker m_ticker{kTickPeriod};
    Opal::Vector2 m_origin;
    Opal::Vector2 m_scale{1.0f, 1.0f};
    bool m_stopped = false;
    bool m_autoPlay = false;
    bool m_touchMode = false;
    bool m_quietRefill = false;
    bool m_visible = true;
    bool m_mouseVisible = true;
    bool m_layoutInput = true;
};
