// What a match, a hit on a cell and a bonus do to the board: blockers next
// to a match are hit, long groups collapse into a bomb, every other matched
// cell takes one hit; a hit peels one layer (ground, locker, box, ice, chain,
// sack) before it reaches the brick, and bonus bricks fire when hit.

#include <algorithm>

#include "engine/math/Random.h"
#include "game/board/BoardEffectLayer.h"
#include "game/board/BoardRandom.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"

namespace {

// Hit priority of the brick's overlays, outermost first, with the wait the
// brick keeps when the last level of that overlay goes.
struct Peel {
    // One overlay level: HitBrick clears exactly this bit when it is the first one found set.
    int32_t flag;
    // Zero means the hit adds no wait; in the table below only the level 1 entries have one.
    float wait;
};

// HitBrick scans from the top and stops at the first flag set, so the order is the rule: a brick
// with Box1, Ice1 and Chain1 loses the box on the first hit, the ice on the second and the chain
// on the third. Moving an entry changes what a hit reaches first.
constexpr Peel kPeels[] = {
    {BrickFlag::Locker2, 0.0f}, {BrickFlag::Locker1, 0.2f}, {BrickFlag::Box4, 0.0f}, {BrickFlag::Box3, 0.0f},
    {BrickFlag::Box2, 0.0f},    {BrickFlag::Box1, 0.2f},    {BrickFlag::Ice2, 0.0f}, {BrickFlag::Ice1, 0.2f},
    {BrickFlag::Chain2, 0.0f},  {BrickFlag::Chain1, 0.2f},
};

// Used for bricks that stay a moment after the hit: stone and lava bricks, and those an open
// target collects. A faller that is hit pauses for the same time.
constexpr float kRemoveWait = 0.2f;
// The brick above ground that has just broken through waits this long, and a placeholder there
// turns empty with the same delay.
constexpr float kGroundWait = 0.7f;

// Hits can reach a cell again while its brick is already going. Branches that collect, count or
// fire ask this first, so one brick does not score twice.
bool IsAlive(const MatchBrick& b)
{
    return !b.IsBeingRemoved() && !b.IsHeld();
}

// A random placeholder gives way to an empty cell once its cover is gone.
void ClearPlaceholderBrick(MatchBrick& b, float delay)
{
    if (b.GetKind(true) != BrickKind::Placeholder)
        return;
    b.SetKind(BrickKind::None);
    b.Delay(delay);
}

// Sizes 4, 5 and 6 give Bomb1, Bomb1 + 1 and Bomb1 + 2, and 7 or more gives Bomb4. The size must
// be at least 4, which CollapseMatch ensures for everything but skulls; a smaller one would give a
// kind below Bomb1.
int32_t BombKindForSize(int size)
{
    return size >= 7 ? BrickKind::Bomb4 : BrickKind::Bomb1 + (size - 4);
}

}  // namespace

// Expects the single bit that was peeled, not the brick's whole flags. Whatever is not a locker,
// box or ice counts as a chain, so a new overlay needs its own branch here as well as entries in
// kPeels.
void GameMatch::ShowPeel(BoardEffectLayer& fx, Opal::Vector2 at, int32_t flag, bool bonusBrick)
{
    if (flag & BrickFlag::Lockers)
        fx.AddLockerBreak(at, flag);
    else if (flag & BrickFlag::Boxes)
        fx.AddBoxBreak(at, flag, flag == BrickFlag::Box1 && bonusBrick);
    else if (flag & BrickFlag::Ices)
        fx.AddIceBreak(at, flag);
    else
        fx.AddChainBreak(at, flag);
}

// A kind no open target wants leaves the statistics alone, as does a level without targets.
// Callers can therefore pass any kind without checking first.
void GameMatch::CountTargetKind(int32_t kind)
{
    if (!m_targets || !m_targets->IsOpenTargetKind(kind))
        return;
    m_stats.Add(m_targets->GetStatForKind(kind), 1);
}

// Ground shields the brick: while its level is above 0 it takes the whole hit and HitBrick is not
// called. On ground of level 2 without lava, two hits go to the ground and only the third reaches
// the brick.
void GameMatch::BreakCell(const GridCell& cell, int mode)
{
    if (!IsInsideCell(cell))
        return;
    MatchGround& ground = m_board.GetGround(cell.column, cell.row);
    const int level = ground.GetLevel(false);
    if (level > 0) {
        const int32_t flags = ground.GetFlags();
        // Matches cannot hurt lava ground; only other modes can. This leaves before SetBusy, so
        // the hit neither changes the cell nor marks the board busy.
        if ((flags & GroundFlag::Lava) && mode == BreakMode::Match)
            return;
        // Gold is read before the hit changes the flags.
        const int gold = (flags & GroundFlag::Gold) && !(flags & GroundFlag::Lava) ? 1 : 0;
        MatchBrick& b = m_board.GetBrick(cell.column, cell.row);
        const Opal::Vector2 at = b.GetPosition(false);
        // The last level does not go to 0 through SetLevel but starts the ground's break, and the
        // brick is held back meanwhile. The gold statistic is added only here, once per cell,
        // however many levels the ground had.
        if (level == 1) {
            ground.StartBreak();
            b.Delay(kGroundWait);
            b.StartFlash(0.5f);
            ClearPlaceholderBrick(b, kGroundWait);
            if (gold > 0)
                m_stats.Add(BoardStat::Gold, 1);
        } else if (flags & GroundFlag::Lava) {
            // Above level 1 the lava absorbs one hit by itself: level 3 with lava stays 3 and
            // loses the flag, and the next hit makes it 2.
            ground.ClearFlag(GroundFlag::Lava);
        } else {
            ground.SetLevel(level - 1);
        }
        if (BoardEffectLayer* fx = GetEffects())
            fx->AddGroundBreak(at, level, flags);
        // Level and flags are the values from before the hit, so ground going from 2 to 1 is
        // reported as 2.
        Notify([&](GameMatchListener& l) { l.OnGroundBroken(cell.column, cell.row, level, flags, gold); });
    } else {
        HitBrick(cell, mode);
    }
    m_board.SetBusy();
}

// Takes off at most one thing per call: an overlay if there is one, then the sack, then whatever
// the brick's kind allows. BreakCell has already checked the cell's bounds and that no ground
// covers it.
void GameMatch::HitBrick(const GridCell& cell, int mode)
{
    MatchBrick& b = m_board.GetBrick(cell.column, cell.row);
    const int32_t flags = b.GetFlags();
    BoardEffectLayer* fx = GetEffects();
    // Read up front because the branches below may remove the brick or fire a bonus before the
    // effect is placed.
    const Opal::Vector2 at = b.GetPosition(false);
    for (const Peel& p : kPeels) {
        if (!(flags & p.flag))
            continue;
        // Only this bit goes; lower levels and other overlays keep theirs for later hits.
        b.SetFlags(flags & ~p.flag);
        // A locker bursts without the brick's flash; boxes, ice and chains
        // flash it.
        if (!(p.flag & BrickFlag::Lockers))
            b.StartFlash(0.0f);
        if (fx)
            ShowPeel(*fx, at, p.flag, IsBonusKind(b.GetKind(true)));
        if (p.wait > 0.0f)
            b.Delay(p.wait);
        // A placeholder can be dropped only when the last locker or box level goes; while a higher
        // level is peeled its cover is still there.
        if (p.flag == BrickFlag::Locker1 || p.flag == BrickFlag::Box1)
            ClearPlaceholderBrick(b, p.wait);
        // The brick freed from its locker may now be swappable, which can make a locked area next
        // to it reachable.
        if (p.flag == BrickFlag::Locker1)
            UnlockAreas();
        // One hit, one layer: without this return the same hit would go on to the next overlay or
        // the brick.
        return;
    }
    // The raw kind chooses the branch below; the reported kind is what an ordinary brick counts as
    // for targets, effects and listeners.
    const int32_t kind = m_board.GetReportedKind(cell.column, cell.row);
    const int32_t raw = b.GetKind(true);
    const bool alive = IsAlive(b);
    const auto collected = [&](int32_t k) {
        Notify([&](GameMatchListener& l) { l.OnBrickCollected(cell.column, cell.row, k); });
    };
    if (b.GetSack() != 0 && alive) {
        // The sack's effect takes its colour from the brick: it comes first.
        if (fx)
            fx->AddSackBreak(b);
        b.SetSack(0);
    } else if (IsStatueKind(raw)) {
        // A level 1 statue part ignores hits. It goes only together with its neighbours, through
        // BreakStatue.
        if (raw == BrickKind::Statue1)
            return;
        b.SetKind(raw - 1);
        b.StartFlash(0.0f);
        // The kind was lowered first because BreakStatue reads the parts' levels from the board.
        // It is worth asking only when this part has just reached level 1, since any higher level
        // keeps the statue standing.
        if (raw == BrickKind::Statue1 + 1)
            BreakStatue(cell.column, cell.row);
        if (fx)
            fx->AddStoneBreak(at, raw);
        collected(raw);
    } else if (IsBonusKind(raw) && alive) {
        const int id = BonusIdFromBrickKind(raw);
        if (id == BonusId::None)
            return;
        // Removal comes before firing, so that a blast hitting its own cell finds a brick already
        // on its way out instead of setting the bonus off again.
        m_board.RemoveBrick(cell.column, cell.row, 0.0f);
        ApplyBonus(cell.column, cell.row, id, 0.0f);
        HitCellLayer(cell);
        // The effect layer is asked for again because the bonus has run in between.
        if (BoardEffectLayer* later = GetEffects())
            later->AddBrickBreak(at, raw, true);
    } else if (raw > BrickKind::Stone1 && raw <= BrickKind::Stone4 && alive) {
        // Stone2 to Stone4 step down one kind per hit and report the kind they had. The brick
        // counts in the statistics only when Stone1 goes, so a Stone3 takes three hits and adds
        // one to Stone and one to Bricks.
        b.SetKind(raw - 1);
        b.StartFlash(0.0f);
        if (fx)
            fx->AddStoneBreak(at, raw);
        collected(raw);
    } else if ((raw == BrickKind::Stone1 || (raw == BrickKind::Lava && mode == BreakMode::Direct)) && alive) {
        // Stone1 breaks under either mode, a lava brick only under a direct hit.
        m_board.RemoveBrick(cell.column, cell.row, kRemoveWait);
        if (fx)
            fx->AddStoneBreak(at, raw);
        m_stats.Add(raw == BrickKind::Stone1 ? BoardStat::Stone : BoardStat::Lava, 1);
        m_stats.Add(BoardStat::Bricks, 1);
        collected(raw);
    } else if (raw == BrickKind::Faller) {
        // Fallers cannot be broken. The hit only pauses them and passes on to the cell layer
        // beneath.
        if (alive)
            b.Delay(kRemoveWait);
        HitCellLayer(cell);
    } else if (raw == BrickKind::None) {
        HitCellLayer(cell);
    } else if (alive && !IsBonusKind(raw) && !IsStoneKind(raw)) {
        // A brick an open target collects flies to its counter (the screen's
        // part); any other bursts where it stands.
        const bool target = m_targets && m_targets->IsOpenTargetKind(kind);
        // The wait leaves a collected brick in place for its flight to begin; a bursting one goes
        // at once.
        m_board.RemoveBrick(cell.column, cell.row, target ? kRemoveWait : 0.0f);
        if (target)
            CountTargetKind(kind);
        else if (fx)
            fx->AddBrickBreak(at, kind, mode == BreakMode::Direct);
        m_stats.Add(BoardStat::Bricks, 1);
        collected(kind);
        HitCellLayer(cell);
    } else if (b.IsBeingRemoved()) {
        // A brick already going still lets the hit through to the cell. One that is held but not
        // being removed matches no branch if it is an ordinary brick, so the hit is lost.
        HitCellLayer(cell);
    }
}

// Level 1 is the bare cell and stays. A cell at level 3 needs two hits, 3 to 2 and 2 to 1, and
// each adds one to the Cells statistic. Listeners get the level from before the hit.
void GameMatch::HitCellLayer(const GridCell& cell)
{
    MatchCell& c = m_board.GetCell(cell.column, cell.row);
    const int type = c.GetLevel();
    if (type < 2)
        return;
    c.SetLevel(type - 1);
    c.StartHit(0.0f);
    if (BoardEffectLayer* fx = GetEffects())
        fx->AddCellBreak(m_board.GetCellCenter(cell.column, cell.row), type);
    m_stats.Add(BoardStat::Cells, 1);
    Notify([&](GameMatchListener& l) { l.OnCellLayerCleared(cell.column, cell.row, type); });
}

// Appends to the list rather than replacing it. A cell touching two bricks of the group is listed
// twice, and BreakNeighbourBlockers hits once per entry, so duplicates matter to whoever passes
// the list on.
void GameMatch::CollectBlockerCells(const MatchGroup& group, std::vector<std::pair<int, int>>& cells) const
{
    for (const GridCell& g : group) {
        if (!m_board.IsOpenCell(g.column, g.row, false))
            continue;
        const MatchBrick& b = m_board.GetBrick(g.column, g.row);
        const int32_t raw = b.GetKind(true);
        const int32_t covers = BrickFlag::Boxes | BrickFlag::Chains | BrickFlag::Lockers | BrickFlag::Ices;
        // Only a bare, ordinary brick strikes its neighbours. One that is covered, sacked, under
        // ground, a bonus or a faller spends the match on itself.
        if (raw == BrickKind::None || IsBonusKind(raw) || raw == BrickKind::Faller || (b.GetFlags() & covers) ||
            m_board.GetGroundLevel(g.column, g.row, true) > 0 || b.GetSack() != 0)
            continue;
        // The 3 by 3 block is just the candidates; AreNeighbours decides which of them really
        // touch on this board.
        for (int c = g.column - 1; c <= g.column + 1; ++c)
            for (int r = g.row - 1; r <= g.row + 1; ++r)
                if (m_board.IsOpenCell(c, r, true) && m_board.AreNeighbours(g, {c, r}, false))
                    cells.emplace_back(c, r);
    }
    // Cells of the match itself must not be treated as its neighbours, or they would be hit a
    // second time.
    std::erase_if(cells, [&group](const std::pair<int, int>& cell) {
        return std::find(group.begin(), group.end(), GridCell{cell.first, cell.second}) != group.end();
    });
}

// Boxes, lockers and ground are always hit. Bricks under ice or chains alone are not, even when
// they are stones. Hits use the match mode, so lava ground survives them.
void GameMatch::BreakNeighbourBlockers(const std::vector<std::pair<int, int>>& cells)
{
    for (const auto& [c, r] : cells) {
        const MatchBrick& b = m_board.GetBrick(c, r);
        const int32_t raw = b.GetKind(true);
        const int32_t flags = b.GetFlags();
        const bool uncovered = !(flags & (BrickFlag::Chains | BrickFlag::Ices));
        // A statue part of level 1 is left out because HitBrick would ignore it anyway.
        const bool hard = IsStoneKind(raw) || GetStatueLevel(raw) >= 2;
        if (GetBoxLevel(flags) > 0 || GetLockerLevel(flags) > 0 || m_board.GetGroundLevel(c, r, false) > 0 ||
            (hard && uncovered))
            BreakCell({c, r}, BreakMode::Match);
    }
}

// Returns false before anything on the board has changed, meaning the group is no collapse and its
// cells are still to be hit. After true, the matchable cells are fully counted and reported here.
bool GameMatch::CollapseMatch(const MatchGroup& group, const std::vector<GridCell>& swapped)
{
    const int n = int(group.size());
    // This and the kinds list are members reused by each call and are still read after listeners
    // have run, so a collapse started from inside a listener would overwrite them.
    MatchGroup& matchable = m_collapseMatchable;
    matchable.clear();
    for (const GridCell& c : group) {
        const MatchBrick& b = m_board.GetBrick(c.column, c.row);
        if (IsMatchableBrick(b.GetKind(true), b.GetFlags()))
            matchable.push_back(c);
    }
    if (matchable.empty())
        return false;
    const int32_t kind = m_board.GetBrick(matchable[0].column, matchable[0].row).GetKind(true);
    const bool skull = kind == BrickKind::Skull;
    // Size counts the whole group, so four cells with one not matchable still make a bomb from the
    // other three. Skulls have no minimum here but need every cell matchable.
    if ((skull && matchable.size() != group.size()) || (n < 4 && !skull))
        return false;

    auto inSwap = std::find_if(group.begin(), group.end(), [&swapped](const GridCell& c) {
        return std::find(swapped.begin(), swapped.end(), c) != swapped.end();
    });
    GridCell target;
    const bool bySwap = inSwap != group.end();
    if (bySwap) {
        // The bomb belongs where the player moved a brick; if that brick cannot collapse, the
        // group does not either.
        if (std::find(matchable.begin(), matchable.end(), *inSwap) == matchable.end())
            return false;
        target = *inSwap;
    } else if (matchable.size() == group.size()) {
        target = m_board.GetGroupCentre(group);
    } else {
        const int m = int(matchable.size());
        // Takes the middle of the list. Five cells give index 2; four give 2, or 1 when the draw
        // is 1. The list is not empty here, so the index stays in range.
        const int index = m % 2 == 1 ? m / 2 : m / 2 - BoardRandomRange(0, 1);
        target = matchable[size_t(index)];
    }
    // The kinds collected are those before the collapse changes anything.
    std::vector<int32_t>& kinds = m_collapseKinds;
    kinds.clear();
    for (const GridCell& c : matchable)
        kinds.push_back(m_board.GetReportedKind(c.column, c.row));
    BoardEffectLayer* fx = GetEffects();
    // When the effect layer accepts the collapse, it takes over both the hits on cells that cannot
    // collapse and the final bomb. Otherwise both are done here at once.
    if (!fx || !fx->AddCollapse(m_board, *this, group, target)) {
        // Cells that cannot collapse are hit in place.
        for (const GridCell& c : group)
            if (std::find(matchable.begin(), matchable.end(), c) == matchable.end())
                BreakCell(c, BreakMode::Match);
        FinishCollapse(matchable, target, kind, n);
    }
    Notify([&](GameMatchListener& l) { l.OnMatchCollapsed(target.column, target.row, kind, n, bySwap); });
    // Statistics by size lie side by side, so their order must hold: a match of 4 adds to Match4,
    // 5 to the one after it, and 7 or more to Match4 + 3. The skull offset starts from size 3 and
    // stops growing at 5.
    if (skull)
        m_stats.Add(BoardStat::Skull4 + std::min(n, 5) - 3, 1);
    else
        m_stats.Add(BoardStat::Match4 + std::min(n, 7) - 4, 1);
    // Collapsing bricks do not pass through HitBrick, so the cell layer, target and brick counts
    // it would have handled are done here. Entry i of the kinds belongs to entry i of the cells.
    for (size_t i = 0; i < matchable.size(); ++i) {
        const GridCell& c = matchable[i];
        const int32_t l = kinds[i];
        HitCellLayer(c);
        CountTargetKind(l);
        m_stats.Add(BoardStat::Bricks, 1);
        Notify([&](GameMatchListener& li) { li.OnBrickCollected(c.column, c.row, l); });
    }
    m_board.SetBusy();
    return true;
}

// The size is that of the whole group, not of the matchable list: five cells with four matchable
// give Bomb1 + 1.
void GameMatch::FinishCollapse(const MatchGroup& matchable, const GridCell& target, int32_t kind, int size)
{
    // The collapse effect draws the bricks into the target; without it the
    // result is set at once. The target keeps its brick object and becomes
    // the bomb; a skull group leaves nothing.
    for (const GridCell& c : matchable) {
        if (c == target && kind != BrickKind::Skull)
            continue;
        m_board.RemoveBrick(c.column, c.row, 0.0f);
    }
    if (kind != BrickKind::Skull) {
        MatchBrick& b = m_board.GetBrick(target.column, target.row);
        b.SetKind(BombKindForSize(size));
        b.StartFlash(0.0f);
    }
}

// Walks over connected level 1 parts and gives up at the first neighbour of level 2 or more. With
// parts at 1, 1 and 2 nothing happens; once the last drops to 1, the connected parts found go
// together.
void GameMatch::BreakStatue(int column, int row)
{
    std::set<std::pair<int, int>> found;
    bool goOn = true;
    std::vector<GridCell> todo{{column, row}};
    while (goOn && !todo.empty()) {
        const GridCell from = todo.back();
        todo.pop_back();
        for (int a = from.column - 1; a <= from.column + 1 && goOn; ++a) {
            for (int b = from.row - 1; b <= from.row + 1 && goOn; ++b) {
                if (found.count({a, b}) || !m_board.IsOpenCell(a, b, true) ||
                    !m_board.AreNeighbours(from, {a, b}, false))
                    continue;
                const int size = GetStatueLevel(m_board.GetBrick(a, b).GetKind(true));
                if (size >= 2) {
                    goOn = false;
                } else if (size == 1) {
                    // Marking a part as found before queuing it keeps two neighbouring parts from
                    // queuing each other forever.
                    found.insert({a, b});
                    todo.push_back({a, b});
                }
            }
        }
    }
    if (!goOn)
        return;
    BoardEffectLayer* fx = GetEffects();
    for (const auto& [a, b] : found) {
        const MatchBrick& brick = m_board.RemoveBrick(a, b, 0.5f);
        if (fx)
            fx->AddStatueBreak(brick.GetPosition(false), 0.3f);
    }
}

// Opens each locked area that the playable board now touches and tells whether there was one.
// UnlockArea clears flags during the scan, so the remaining cells of an opened area are skipped
// when the loop gets to them.
bool GameMatch::UnlockAreas()
{
    bool any = false;
    for (int c = 0; c < m_board.GetColumns(); ++c) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            if (!(m_board.GetCell(c, r).GetFlags() & CellFlag::NoBrick))
                continue;
            bool reachable = false;
            for (int a = c - 1; a <= c + 1 && !reachable; ++a) {
                for (int b = r - 1; b <= r + 1 && !reachable; ++b) {
                    if (!m_board.IsOpenCell(a, b, false) || !m_board.AreNeighbours({c, r}, {a, b}, false))
                        continue;
                    // An empty neighbour counts only if it is itself unlocked and free of ground;
                    // otherwise locked cells could open one another.
                    const bool unlocked = !(m_board.GetCell(a, b).GetFlags() & CellFlag::NoBrick);
                    reachable = m_board.CanSwapBrick(a, b, false) ||
                                (unlocked && m_board.IsEmptyCell(a, b) && m_board.GetGroundLevel(a, b, false) == 0);
                }
            }
            if (reachable) {
                UnlockArea(c, r);
                any = true;
            }
        }
    }
    return any;
}

void GameMatch::UnlockArea(int column, int row)
{
    // Iterative so that a large area cannot exhaust the stack.
    std::vector<GridCell> todo{{column, row}};
    while (!todo.empty()) {
        const GridCell cell = todo.back();
        todo.pop_back();
        MatchCell& mc = m_board.GetCell(cell.column, cell.row);
        // Neighbours are queued without looking at their flag, so cells already opened or never
        // locked are dropped here. This also ends the walk, since the flag is cleared before the
        // neighbours are queued.
        if (!(mc.GetFlags() & CellFlag::NoBrick))
            continue;
        mc.Set(mc.GetLevel(), mc.GetFlags() & ~CellFlag::NoBrick);
        if (BoardEffectLayer* fx = GetEffects())
            fx->AddAreaUnlocked(m_board.GetCellCenter(cell.column, cell.row));
        for (int a = cell.column - 1; a <= cell.column + 1; ++a)
            for (int b = cell.row - 1; b <= cell.row + 1; ++b)
                if (m_board.IsOpenCell(a, b, false) && m_board.AreNeighbours(cell, {a, b}, false))
                    todo.push_back({a, b});
    }
}

// True means fired or queued; false means there is no such bonus or it declined, and then nothing
// is counted or reported.
bool GameMatch::ApplyBonus(int column, int row, int id, float delay)
{
    GameBonus* bonus = GetBonus(id);
    if (!bonus)
        return false;
    if (delay > 0.0f) {
        // Only queued: no statistic is added and no listener is told at this point.
        m_timedBonuses.push_back({delay, column, row, id});
        return true;
    }
    if (!bonus->Apply(column, row))
        return false;
    // A bonus may change kinds in place without any brick falling; the moves
    // listed before it are stale, and a stale 0 would fire the no-moves
    // rescue again.
    m_possibleMoves.clear();
    // Minus one stands for not counted yet, as distinct from 0, which means no moves.
    m_possibleMoveCount = -1;
    m_stats.CountBonus(id, false);
    Notify([&](GameMatchListener& l) { l.OnBonusFired(column, row, id); });
    return true;
}

// Handles a swap with at least one bonus brick in it. A single bonus acts here, and a pair goes on
// to FireBonusSwapPair; a swap without a bonus changes nothing.
void GameMatch::ResolveBonusSwap(const SwapRecord& swap, const std::vector<GridCell>& swapped)
{
    const GridCell a = swap.Target();
    const GridCell b = swap.Selected();
    if (!IsInsideCell(a) || !IsInsideCell(b))
        return;
    const int ea = BonusIdFromBrickKind(m_board.GetBrick(a.column, a.row).GetKind(true));
    const int eb = BonusIdFromBrickKind(m_board.GetBrick(b.column, b.row).GetKind(true));
    if (ea == BonusId::None && eb == BonusId::None)
        return;
    const auto isSwapped = [&swapped](const GridCell& c) {
        return std::find(swapped.begin(), swapped.end(), c) != swapped.end();
    };
    if (ea == BonusId::None || eb == BonusId::None) {
        const GridCell bonusCell = ea != BonusId::None ? a : b;
        const GridCell plain = ea != BonusId::None ? b : a;
        // Exactly one of the two is None, so the larger is the real bonus. This relies on None
        // being below every bonus id.
        const int e = std::max(ea, eb);
        // The move counts as a bonus move only if the plain brick's cell is not among the swapped
        // cells passed in.
        m_stats.Add(BoardStat::BonusMoves, isSwapped(plain) ? 0 : 1);
        // The magnet needs the other cell too, so it is called directly, and the statistic and the
        // event that ApplyBonus would add are repeated here.
        if (e == BonusId::Magnet) {
            if (GameBonus* magnet = GetBonus(BonusId::Magnet))
                magnet->ApplySwap(bonusCell.column, bonusCell.row, plain.column, plain.row);
            m_stats.CountBonus(BonusId::Magnet, false);
            Notify([&](GameMatchListener& l) { l.OnBonusFired(bonusCell.column, bonusCell.row, BonusId::Magnet); });
        } else {
            m_board.RemoveBrick(bonusCell.column, bonusCell.row, 0.0f);
            ApplyBonus(bonusCell.column, bonusCell.row, e, 0.0f);
        }
        return;
    }
    FireBonusSwapPair(swap, ea, eb, false);
}

void GameMatch::FireBonusSwapPair(const SwapRecord& swap, int ea, int eb, bool /*plainSwapped*/)
{
    const GridCell a = swap.Target();
    const GridCell b = swap.Selected();
    m_stats.Add(BoardStat::BonusMoves, 1);
    // Tested first because two magnets would otherwise fall into the single magnet case below.
    const bool bigPair =
        (ea == BonusId::Magnet && eb == BonusId::Magnet) || (ea == BonusId::Bomb4 && eb == BonusId::Bomb4);
    if (bigPair) {
        m_board.RemoveBrick(a.column, a.row, 1.0f);
        m_board.RemoveBrick(b.column, b.row, 1.0f);
        if (GameBonus* field = GetBonus(BonusId::ExplodeField))
            field->ApplySwap(a.column, a.row, b.column, b.row);
        m_stats.CountBonus(BonusId::ExplodeField, false);
        Notify([&](GameMatchListener& l) { l.OnBonusFired(a.column, a.row, ea); });
    } else if (ea == BonusId::Magnet) {
        if (GameBonus* magnet = GetBonus(BonusId::Magnet))
            magnet->ApplySwap(a.column, a.row, b.column, b.row);
        m_stats.CountBonus(BonusId::Magnet, false);
        Notify([&](GameMatchListener& l) { l.OnBonusFired(a.column, a.row, BonusId::Magnet); });
    } else if (eb == BonusId::Magnet) {
        m_board.RemoveBrick(a.column, a.row, 0.0f);
        ApplyBonus(a.column, a.row, ea, 0.0f);
    } else if (ea == eb && ea >= BonusId::Bomb1 && ea <= BonusId::Bomb3) {
        // Two equal bombs make one joint effect, yet both are counted and reported. Unequal ones,
        // such as Bomb1 with Bomb2, go to the last case and fire separately.
        m_board.RemoveBrick(a.column, a.row, 0.4f);
        m_board.RemoveBrick(b.column, b.row, 0.4f);
        if (GameBonus* bomb = GetBonus(ea))
            bomb->ApplySwap(a.column, a.row, b.column, b.row);
        m_stats.CountBonus(ea, false);
        m_stats.CountBonus(eb, false);
        Notify([&](GameMatchListener& l) {
            l.OnBonusFired(a.column, a.row, ea);
            l.OnBonusFired(b.column, b.row, eb);
        });
    } else {
        // Both bricks are removed before either fires, so the first blast cannot set off the
        // second one, which is fired explicitly afterwards.
        m_board.RemoveBrick(a.column, a.row, 0.0f);
        m_board.RemoveBrick(b.column, b.row, 0.0f);
        ApplyBonus(a.column, a.row, ea, 0.0f);
        ApplyBonus(b.column, b.row, eb, 0.0f);
    }
}

// --- fallers --------------------------------------------------------------------------

void GameMatch::MarkFallerExits()
{
    // Exits exist only while fallers are still wanted. Every cell is rewritten on each call, so
    // reaching the goal and calling this again clears them all.
    const int goal = m_level ? m_level->GetParam(LevelParam::CollectFaller) : 0;
    const bool open = goal > 0 && m_stats.GetParam(BoardStat::Fallers) < goal;
    for (int c = 0; c < m_board.GetColumns(); ++c) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            MatchCell& cell = m_board.GetCell(c, r);
            bool exit = open && cell.GetTeleportIn() == 0;
            // A faller must have nowhere further down to go: one open cell anywhere below in the
            // column rules the exit out.
            for (int below = r + 1; exit && below < m_board.GetRows(); ++below)
                exit = !m_board.IsOpenCell(c, below, true);
            bool any = false;
            bool unwalled = false;
            // Wall bits of this cell for directions 2, 3 and 4, indexed by the direction minus 2;
            // the first two share a bit.
            const int32_t wallBits[] = {2, 2, 4};
            for (int d = 2; exit && d <= 4; ++d) {
                if (!m_board.IsValidDirection(d))
                    continue;
                GridCell next;
                if (m_board.Step({c, r}, next, d) && m_board.IsOpenCell(next.column, next.row, true))
                    exit = false;
                any = true;
                unwalled |= !(m_board.GetBoardCell(c, r).walls & wallBits[d - 2]);
            }
            // At least one valid direction must be free of a wall. When the board has none of
            // these directions, the column test alone decides.
            exit = exit && (!any || unwalled);
            const int32_t flags = cell.GetFlags();
            cell.Set(cell.GetLevel(), exit ? (flags | CellFlag::FallerExit) : (flags & ~CellFlag::FallerExit));
        }
    }
}

// Relies on the exit flags from MarkFallerExits, which must be up to date. The goal is checked
// once at the start, so several fallers standing on exits can leave in the same call.
void GameMatch::CollectFallers()
{
    const int goal = m_level ? m_level->GetParam(LevelParam::CollectFaller) : 0;
    if (goal == 0 || m_stats.GetParam(BoardStat::Fallers) == goal)
        return;
    for (int c = 0; c < m_board.GetColumns(); ++c) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            MatchBrick& b = m_board.GetBrick(c, r);
            if (b.GetKind(true) != BrickKind::Faller || !m_board.CanSwapBrick(c, r, true) ||
                !m_board.CanMoveBrick(c, r, true) || !(m_board.GetCell(c, r).GetFlags() & CellFlag::FallerExit))
                continue;
            // Asked before the brick is removed, so the answer is for the board as it stood.
            const bool target = m_targets && m_targets->IsOpenTargetKind(BrickKind::Faller);
            m_board.RemoveBrick(c, r, 0.25f);
            if (target)
                CountTargetKind(BrickKind::Faller);
            Notify([&](GameMatchListener& l) { l.OnBrickCollected(c, r, BrickKind::Faller); });
        }
    }
}
