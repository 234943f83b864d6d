/*
 * Drives one match level: it owns the grid, the board, the controller, the computer player, the
 * bonus table and the statistics. Init comes first, then StartLevel builds the parts in borrowing
 * order, and Update runs the logic steps. A step resolves landed bricks, fires due bonuses,
 * refreshes the list of possible moves, lets the rescue or the computer act, and then moves the
 * board and controller on. Input goes to the controller, which reports back through the On...
 * callbacks that count statistics and tell the listeners.
 */
#include "game/match/GameMatch.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "engine/system/VeltraAssert.h"
#include "game/board/BoardEffectLayer.h"
#include "game/board/BoardRandom.h"
#include "game/grid/Grid.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelMap.h"
#include "game/match/BonusIds.h"
#include "game/match/ComputerMatchSwap.h"
#include "game/match/LevelQueries.h"
#include "sources/opal/shell/UpdateFrameScope.h"

GameMatch::GameMatch() = default;

GameMatch::~GameMatch()
{
    // Effects that still hold the board's bricks or call back into this
    // driver let go before any part of it goes.
    m_board.EndLife();
}

void GameMatch::Init(BoardEffectLayer* effects)
{
    m_mouseVisible = false;
    m_stopped = false;
    m_effects = effects;
    m_effectsLife = effects ? effects->GetLife() : LifeWatch();
    m_bonuses.clear();
    // One slot per id, all empty. Bonuses set before Init are dropped here, so SetBonus has to
    // come after it.
    m_bonuses.resize(BonusId::Count);
    m_ticker = IntervalTicker(kTickPeriod);
    if (m_effects)
        InstallTeleportEffects(m_board, *m_effects);
}

bool GameMatch::StartLevel(LevelMap& map, const LevelInfo& info, const std::vector<int32_t>& colours,
                           const BoardStats* stats, uint8_t /*ignored*/, bool newLevel)
{
    // First: effects of the last level may still hit its cells as they go,
    // which must neither count toward the new level nor queue bonuses in it.
    if (BoardEffectLayer* fx = GetEffects())
        fx->ClearEffects();
    m_level = std::make_unique<LevelInfo>(info);
    m_possibleMoves.clear();
    // -1 means the moves have not been listed yet. It must stay distinct from 0, which means no
    // swap is left and can set off the rescue.
    m_possibleMoveCount = -1;
    m_timedBonuses.clear();
    m_butterflies.clear();
    m_lastHint.clear();
    m_clock = m_lastActionTime = 0.0f;
    m_idleTicks = 0;
    m_ticker.Reset();
    m_stats.Clear();
    if (stats)
        m_stats = *stats;

    // The controller borrows the board, and the board the grid: both go
    // before the grid is replaced.
    m_computer.reset();
    // The computer player keeps a reference to this controller, so it had to be destroyed first.
    m_controller.reset();
    m_board.Clear();
    m_grid = CreateGrid(info.GetParam(LevelParam::GridType), kColumns, kRows, -1);
    // The resolution pass's lists hold a whole board from the start: no
    // match in play grows them.
    const size_t cells = size_t(kColumns) * size_t(kRows);
    m_passSwapped.reserve(cells);
    m_passBlockers.reserve(cells);
    m_collapseMatchable.reserve(cells);
    m_collapseKinds.reserve(cells);
    m_passBonusSwaps.reserve(cells);
    // The groups of the last level's controller go with it; the new one
    // lends its own, at most one per three cells.
    m_passGroups.clear();
    m_passGroups.reserve(cells / 3);
    m_controller = std::make_unique<MatchControllerSwap>(m_board, GetEffects(), this, m_touchMode);
    m_controller->ReserveForBoard(cells);
    if (BoardEffectLayer* fx = GetEffects())
        fx->ReserveForBoard(cells);
    m_computer = std::make_unique<ComputerMatchSwap>(*m_controller, m_board, *this);
    m_quietRefill = false;
    InstallRefillChoice(m_board, *m_level, m_stats, m_quietRefill);

    // Seeded before Setup, so that board choices made from there on can follow the level's seed.
    SeedBoardRandom(uint32_t(info.GetParam(LevelParam::RandomSeed)));
    const bool ok = m_grid && m_board.Setup(*m_grid, map, colours, newLevel);
    MarkFallerExits();
    FindBottomCells();
    SetupPaths(map);

    std::vector<int32_t> levelColours;
    // The targets are built from the colours read back from the board after Setup, not from the
    // argument.
    SaveState(nullptr, nullptr, &levelColours);
    m_targets = std::make_unique<LevelTargets>(*m_level, levelColours, m_stats);
    // Sent last, when the board and the targets exist for listeners to query. It goes out even
    // when Setup fails, which only the return value tells.
    Notify([](GameMatchListener& l) { l.OnLevelStarted(); });
    return ok;
}

bool GameMatch::SaveState(LevelMap* map, LevelInfo* info, std::vector<int32_t>* colours) const
{
    // Each output is optional: StartLevel itself asks for the colours alone. The level info is
    // left as it was when no level has been started.
    if (info && m_level)
        *info = *m_level;
    m_board.SaveCells(map, colours);
    return true;
}

void GameMatch::AddListener(GameMatchListener* listener)
{
    // Null and duplicates are ignored, so a listener added twice is still told once. The pointer
    // is borrowed and has to be removed before the listener dies.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void GameMatch::RemoveListener(GameMatchListener* listener)
{
    std::erase(m_listeners, listener);
}

void GameMatch::SetBonus(int id, std::unique_ptr<GameBonus> bonus)
{
    // Valid ids run from 1 to 17. Setting a slot destroys the bonus it held, and a null pointer
    // just empties it.
    if (id <= BonusId::None || id >= BonusId::Count)
        return;
    if (m_bonuses.size() < size_t(BonusId::Count))
        m_bonuses.resize(BonusId::Count);
    m_bonuses[size_t(id)] = std::move(bonus);
}

GameBonus* GameMatch::GetBonus(int id) const
{
    // Callers must expect null: for an id out of range, for an empty slot, and before Init has
    // sized the table.
    if (id <= BonusId::None || size_t(id) >= m_bonuses.size())
        return nullptr;
    return m_bonuses[size_t(id)].get();
}

// --- one logic step -------------------------------------------------------------

void GameMatch::Update(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a match runs on the update thread only");
    if (!m_visible || !m_level || !m_controller)
        return;
    m_clock += dt;
    // Read once before the pass, because UpdatePossibleMoves later has to know whether this step
    // began with a landing.
    const bool landedAtStart = m_board.HasLanded();
    m_passDt = dt;
    if (landedAtStart)
        RunResolutionPass();
    RunTimedBonuses(dt);
    // Read after the pass and the timed bonuses, since either may have set bricks moving.
    const bool falling = m_board.IsBusy();
    UpdatePossibleMoves(falling, landedAtStart);
    RescueNoMoves();
    RunComputerPlayer();
    m_board.Update(dt);
    m_controller->Update(dt);
    // Taking dt back leaves the clock where it was, and no ticks run, so hints and counted seconds
    // stand still. The board and controller above have still been updated.
    if (m_stopped)
        m_clock -= dt;
    else
        m_ticker.Advance(dt, [this, falling](int tick) { OnTick(tick, falling); });
}

void GameMatch::RunResolutionPass()
{
    Notify([](GameMatchListener& l) { l.OnBrickLanded(); });
    // The pass's lists keep their storage from pass to pass.
    std::vector<MatchGroup>& groups = m_passGroups;
    std::vector<GridCell>& swapped = m_passSwapped;
    swapped.clear();
    // Blockers are collected from all groups before anything breaks, while the board still shows
    // the matches as they were found.
    if (m_controller->FindMatches(groups, swapped)) {
        std::vector<std::pair<int, int>>& blockers = m_passBlockers;
        blockers.clear();
        for (const MatchGroup& g : groups)
            CollectBlockerCells(g, blockers);
        // Sorting brings equal cells together for unique, so a blocker beside two matches is hit
        // once and not twice.
        std::sort(blockers.begin(), blockers.end());
        blockers.erase(std::unique(blockers.begin(), blockers.end()), blockers.end());
        BreakNeighbourBlockers(blockers);
        for (const MatchGroup& g : groups) {
            // A group that CollapseMatch accepts is left to it; only a refused group is broken
            // cell by cell.
            if (!CollapseMatch(g, swapped))
                for (const GridCell& c : g)
                    BreakCell(c, BreakMode::Match);
        }
    }
    std::vector<SwapRecord>& bonusSwaps = m_passBonusSwaps;
    bonusSwaps.clear();
    m_controller->TakeBonusSwaps(bonusSwaps);
    for (const SwapRecord& s : bonusSwaps)
        ResolveBonusSwap(s, swapped);
    // Butterflies spawn and paths advance only for a pass with swapped cells or bonus swaps. A
    // pass with neither leaves them, while the calls below run on each landing.
    if (!swapped.empty() || !bonusSwaps.empty()) {
        SpawnButterfly();
        AdvancePaths();
    }
    CollectFallers();
    MoveButterflies(m_passDt);
    MovePaths();
}

void GameMatch::RunTimedBonuses(float dt)
{
    // Firing may queue more bonuses: walk by index over a list that grows.
    for (size_t i = 0; i < m_timedBonuses.size();) {
        TimedBonus& t = m_timedBonuses[i];
        // With a delay of 0.05 and steps of 0.016 the bonus fires on the fourth step, when 0.002
        // drops below zero.
        if (t.delay > 0.0f)
            t.delay -= dt;
        if (t.delay > 0.0f) {
            ++i;
            continue;
        }
        // Copied because the erase, and whatever ApplyBonus queues, can invalidate the reference
        // t. The index stays put, since the next entry has slid into this place.
        const TimedBonus fire = t;
        m_timedBonuses.erase(m_timedBonuses.begin() + std::ptrdiff_t(i));
        ApplyBonus(fire.column, fire.row, fire.id, 0.0f);
    }
}

void GameMatch::UpdatePossibleMoves(bool falling, bool landedAtStart)
{
    // Moving bricks make the listed moves stale, so they are dropped until the board rests.
    if (falling) {
        m_possibleMoves.clear();
        m_possibleMoveCount = -1;
    } else if (!landedAtStart && m_possibleMoveCount == -1) {
        // Listed once per rest and then kept, as the count is no longer -1. A step that began with
        // a landing is passed over, because its pass may just have changed the board.
        m_possibleMoveCount = m_controller->ListPossibleMoves(m_possibleMoves);
    }
}

void GameMatch::RescueNoMoves()
{
    if (IsInputLocked() || m_board.IsBusy() || m_board.HasLanded() || !m_timedBonuses.empty())
        return;
    // The count must be exactly 0; -1 only says that nothing has been listed yet. A usable bonus
    // brick also holds the rescue back, since firing it is still a move.
    if (!AreEffectsIdle() || m_possibleMoveCount != 0 || m_board.CountUsableBonusBricks() > 0)
        return;
    // Cell -1, -1 stands for a bonus that is not aimed at a cell.
    ApplyBonus(-1, -1, BonusId::NoMoves, 0.0f);
}

void GameMatch::RunComputerPlayer()
{
    if (!m_autoPlay || !m_computer || m_board.IsBusy() || m_board.HasLanded() || !m_timedBonuses.empty())
        return;
    // With no swap left a usable bonus brick is the only move, and the
    // no-moves rescue waits for it to be fired: the computer fires it, or a
    // level it plays would stand still.
    const bool bonusOnly = m_possibleMoveCount == 0 && m_board.CountUsableBonusBricks() > 0;
    // A count of -1 stops the computer too, so it waits until the moves have been listed.
    if (!AreEffectsIdle() || (m_possibleMoveCount <= 0 && !bonusOnly))
        return;
    m_computer->MakeMove(nullptr);
}

void GameMatch::OnTick(int tick, bool falling)
{
    if (tick == 50) {
        ShimmerCells();
    } else if (tick > 1000 && !falling && m_clock > m_lastActionTime + 3.0f) {
        // With fewer than 8 puzzle layers left the idle shimmer comes twice as often.
        const int step = m_board.GetPuzzleLayers(false) < 8 ? 500 : 1000;
        if (tick % step == 0)
            ShimmerCells();
    }
    if (++m_idleTicks > kHintTicks) {
        if (!IsInputLocked() && !AreTargetsDone() && !IsLimitReached())
            ShowHint();
        // Restarting below zero makes later hints rarer: the first needs kHintTicks + 1 idle
        // ticks, the next ones 2 * kHintTicks + 1. The count restarts even when the hint was held
        // back.
        m_idleTicks = -kHintTicks;
    }
    // One second is counted per 100 ticks, but not before the first move is used nor after the
    // level is decided.
    if (tick % 100 == 0 && m_stats.GetMovesUsed(false) > 0 && !AreTargetsDone() && !IsLimitReached())
        m_stats.Add(BoardStat::Seconds, 1);
}

void GameMatch::ShowHint()
{
    if (m_possibleMoveCount < 1 || m_possibleMoves.empty())
        return;
    m_lastHint = m_possibleMoves[Opal::Rand(uint32_t(m_possibleMoves.size()))];
    BoardEffectLayer* fx = GetEffects();
    for (const GridCell& c : m_lastHint) {
        MatchBrick& b = m_board.GetBrick(c.column, c.row);
        b.StartShake(0.0f);
        if (fx)
            fx->AddHint(b.GetPosition(false));
    }
}

void GameMatch::ShimmerCells()
{
    for (int c = 0; c < m_board.GetColumns(); ++c)
        for (int r = 0; r < m_board.GetRows(); ++r)
            if (m_board.GetBoxLevel(c, r) == 0)
                m_board.GetCell(c, r).StartShimmer(float(c + r) * 0.05f);
}

void GameMatch::MarkAction()
{
    // Resets both idle measures: the clock time that holds back the shimmer and the tick count
    // that leads to a hint.
    m_lastActionTime = m_clock;
    m_idleTicks = 0;
}

bool GameMatch::AreTargetsDone() const
{
    return m_targets && m_targets->AreAllDone();
}

// --- input ------------------------------------------------------------------------

void GameMatch::OnCellEnter(int column, int row)
{
    // There is no controller before the first StartLevel, so this and the other input handlers
    // drop what arrives earlier.
    if (m_controller)
        m_controller->OnCellEnter(column, row);
}

void GameMatch::OnCellLeave(int column, int row)
{
    if (m_controller)
        m_controller->OnCellLeave(column, row);
}

void GameMatch::OnCellLeavePressed(int /*column*/, int /*row*/)
{
    m_board.ClearSelection();
}

void GameMatch::OnCellDown(int column, int row)
{
    if (m_controller)
        m_controller->OnCellDown(column, row);
}

void GameMatch::OnCellDrag(int fromColumn, int fromRow, int toColumn, int toRow)
{
    if (m_controller)
        m_controller->OnCellDrag(fromColumn, fromRow, toColumn, toRow);
}

void GameMatch::OnCellUp(int column, int row)
{
    if (m_controller)
        m_controller->OnCellUp(column, row);
}

void GameMatch::OnSwapMatched(const GridCell& cell, int total)
{
    // Counted before the listeners are told, so a listener that reads the statistics already sees
    // this move.
    m_stats.Add(BoardStat::Moves, 1);
    const int32_t kind = m_board.GetReportedKind(cell.column, cell.row);
    Notify([&](GameMatchListener& l) { l.OnSwapMatched(cell.column, cell.row, kind, total); });
    MarkAction();
}

void GameMatch::OnMatch(const GridCell& cell, int size)
{
    m_stats.Add(BoardStat::Self, 1);
    const int32_t kind = m_board.GetReportedKind(cell.column, cell.row);
    Notify([&](GameMatchListener& l) { l.OnMatch(cell.column, cell.row, kind, size); });
    MarkAction();
}

void GameMatch::OnWrongSwap(const GridCell& cell)
{
    // MarkAction is left out here, so a refused swap does not put off the next hint.
    m_stats.Add(BoardStat::WrongSwaps, 1);
    Notify([&](GameMatchListener& l) { l.OnWrongSwap(cell.column, cell.row); });
}

void GameMatch::OnCellAction(const GridCell& cell, int action)
{
    if (action == 1) {
        Notify([&](GameMatchListener& l) { l.OnCellSelected(cell.column, cell.row); });
        return;
    }
    if (action != 2 || !IsInsideCell(cell))
        return;
    MatchBrick& b = m_board.GetBrick(cell.column, cell.row);
    const int32_t kind = b.GetKind(true);
    const int id = BonusIdFromBrickKind(kind);
    // Chained bonus bricks do not fire, and neither does the hammer brick, whose id comes back as
    // None.
    if (GetChainLevel(b.GetFlags()) > 0 || !IsBonusKind(kind) || id == BonusId::None)
        return;
    m_stats.Add(BoardStat::BonusMoves, 1);
    // The kind and id were read beforehand because the brick goes before its bonus is applied.
    m_board.RemoveBrick(cell.column, cell.row, 0.0f);
    ApplyBonus(cell.column, cell.row, id, 0.0f);
    // Firing by click is no swap, so the butterfly and path step is made here and not left to the
    // resolution pass.
    SpawnButterfly();
    AdvancePaths();
}

// --- visibility, pausing, limits ----------------------------------------------------

void GameMatch::SetVisible(bool visible)
{
    BoardEffectLayer* fx = GetEffects();
    // Only the change from visible to hidden clears the screen effects; hiding twice does nothing
    // more.
    if (!visible && m_visible && fx)
        fx->ClearScreenEffects();
    m_visible = visible;
}

void GameMatch::SetMouseVisible(bool visible)
{
    // Marking the board as landed makes the next Update run a resolution pass. It happens only on
    // the change from hidden to visible.
    if (visible && !m_mouseVisible)
        m_board.SetLanded();
    m_mouseVisible = visible;
}

void GameMatch::SetPaused(bool hideInput, bool stop)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a match runs on the update thread only");
    // The two arguments are independent: hideInput feeds IsInputLocked, while stop only holds the
    // clock and the ticks in Update.
    m_layoutInput = !hideInput;
    m_board.ClearSelection();
    m_stopped = stop;
}

void GameMatch::AddMoves(int n)
{
    // Extra moves count only for play type 0, as extra seconds do only for type 1; otherwise the
    // call does nothing.
    if (GetPlayType() == 0)
        m_stats.Add(BoardStat::MovesAdded, n);
}

void GameMatch::AddSeconds(int n)
{
    if (GetPlayType() == 1)
        m_stats.Add(BoardStat::SecondsAdded, n);
}

int GameMatch::GetMovesLimit() const
{
    // GetPlayType gives -1 without a level, so this test also guards the m_level access below. A
    // level of 20 moves with 5 added returns 25.
    if (GetPlayType() != 0)
        return 0;
    return m_level->GetParam(LevelParam::Moves) + m_stats.GetParam(BoardStat::MovesAdded);
}

int GameMatch::GetSecondsLimit() const
{
    // The leading :: picks the free function; without it the name would resolve to this member.
    return m_level ? ::GetSecondsLimit(*m_level, m_stats) : 0;
}

int GameMatch::GetPlayType() const
{
    return m_level ? m_level->GetParam(LevelParam::PlayType) : -1;
}

bool GameMatch::IsLimitReached() const
{
    return ::IsLimitReached(m_level.get(), m_stats);
}

bool GameMatch::IsLevelComplete(bool needBoardIdle, bool needEffectsIdle) const
{
    LevelCompleteQuery q;
    q.targetsDone = AreTargetsDone();
    q.pendingActions = int(m_timedBonuses.size());
    q.effectsIdle = AreEffectsIdle();
    q.needBoardIdle = needBoardIdle;
    q.needEffectsIdle = needEffectsIdle;
    return ::IsLevelComplete(q, m_board);
}

bool GameMatch::AreEffectsIdle() const
{
    const BoardEffectLayer* fx = GetEffects();
    // Having no effect layer counts as idle, so nothing waits for effects that cannot exist.
    return !fx || fx->IsIdle();
}

bool GameMatch::IsInputLocked() const
{
    return ::IsInputLocked(m_layoutInput, m_visible, m_mouseVisible);
}

bool GameMatch::IsBusy(bool withEffects) const
{
    // A landed board still has its resolution pass ahead, and queued bonuses have yet to fire, so
    // both count as busy.
    if (m_board.IsBusy() || m_board.HasLanded() || !m_timedBonuses.empty())
        return true;
    return withEffects && !AreEffectsIdle();
}

// --- queries -------------------------------------------------------------------------

bool GameMatch::IsTargetKind(int kind) const
{
    return m_targets && m_targets->IsOpenTargetKind(kind);
}

bool GameMatch::HitTestScreen(float x, float y, int& column, int& row) const
{
    // The scale is divided by below, so a zero on either axis is turned away first.
    if (!m_grid || m_scale.x == 0.0f || m_scale.y == 0.0f)
        return false;
    // The reverse of GetCellPosition: with origin 100 and scale 2, screen x 160 becomes grid x 30.
    return m_grid->HitTest((x - m_origin.x) / m_scale.x, (y - m_origin.y) / m_scale.y, column, row);
}

Opal::Vector2 GameMatch::GetCellPosition(int column, int row) const
{
    if (!m_grid)
        return m_origin;
    // One negative coordinate is enough to replace both by the middle cell, for example (4, 4) on
    // a 9 by 9 grid. This gives a bonus without a cell a place on screen.
    if (column < 0 || row < 0) {
        column = m_grid->GetColumns() / 2;
        row = m_grid->GetRows() / 2;
    }
    const Opal::Vector2 c = m_grid->GetCellCenter(column, row);
    return {m_origin.x + c.x * m_scale.x, m_origin.y + c.y * m_scale.y};
}

int32_t GameMatch::GetBrickKind(int column, int row, int32_t* flags) const
{
    // Outside the board both the result and the flags are 0, so callers need not preset the flags.
    if (!m_board.IsInside(column, row)) {
        if (flags)
            *flags = 0;
        return 0;
    }
    const MatchBrick& b = m_board.GetBrick(column, row);
    if (flags)
        *flags = b.GetFlags();
    return b.GetKind(false);
}

int32_t GameMatch::GetCellType(int column, int row, int32_t* flags) const
{
    if (!m_board.IsInside(column, row)) {
        if (flags)
            *flags = 0;
        return 0;
    }
    const MatchCell& c = m_board.GetBoardCell(column, row).cell;
    if (flags)
        *flags = c.GetFlags();
    // The type returned is the cell's level, the same value that the computer player takes as
    // puzzled when it is above 1.
    return c.GetLevel();
}
