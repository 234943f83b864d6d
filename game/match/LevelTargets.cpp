/*
 * Picks a level's active targets and answers questions about their progress. The constructor fills
 * one entry per target type and remembers the first two that are required, as indices into that
 * table. Later calls look only at those two indices, where -1 means no target, and read progress
 * from the borrowed statistics, so nothing here needs updating during play.
 */
#include "game/match/LevelTargets.h"

#include "game/kinds/BrickKinds.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"

LevelTargets::LevelTargets(const LevelInfo& info, const std::vector<int32_t>& colours, const BoardStats& stats)
    : m_stats(stats), m_gridType(info.GetParam(LevelParam::GridType))
{
    auto colour = [&colours](size_t i) { return i < colours.size() ? colours[i] : 0; };
    // The first column holds the parameter to read, not a count; the loop below replaces it with
    // the level's value. Rows must stay in LevelTargetType order, since the type is the index.
    const std::array<LevelTarget, LevelTargetType::Count> table{{
        {LevelParam::Solidity, BoardStat::Cells, 0},
        {LevelParam::CollectFaller, BoardStat::Fallers, BrickKind::Faller},
        {LevelParam::CollectGold, BoardStat::Gold, 0},
        {LevelParam::CollectButterfly, BoardStat::Butterflies, BrickKind::AnyButterfly},
        {LevelParam::Collect1, BoardStat::Target1, colour(0)},
        {LevelParam::Collect2, BoardStat::Target2, colour(1)},
        {LevelParam::CollectStone, BoardStat::Stone, BrickKind::Stone1},
        {LevelParam::CollectLava, BoardStat::Lava, BrickKind::Lava},
        {LevelParam::CollectBomb1, BoardStat::FieldBomb1, BrickKind::Bomb1},
        {LevelParam::CollectBomb2, BoardStat::FieldBomb1 + 1, BrickKind::Bomb2},
    }};
    for (int type = 0; type < LevelTargetType::Count; ++type) {
        LevelTarget t = table[size_t(type)];
        t.required = info.GetParam(t.required);
        m_targets[size_t(type)] = t;
        if (t.required <= 0)
            continue;
        // If only gold and lava are required, m_first becomes 2 and m_second 7; a third required
        // type would be stored but not active.
        if (m_first < 0)
            m_first = type;
        else if (m_second < 0)
            m_second = type;
    }
}

bool LevelTargets::Describe(int index, LevelTargetView* out) const
{
    LevelTargetView view;
    if (index >= 0) {
        const LevelTarget& t = m_targets[size_t(index)];
        view = {index, t.required, m_stats.GetParam(t.counter), t.kind, t.counter};
    }
    // Written even when the result is false, so the caller gets the empty view rather than stale
    // values.
    if (out)
        *out = view;
    return index >= 0 && view.required >= 1;
}

bool LevelTargets::Matches(int index, int32_t kind) const
{
    // A target without a brick (cells, gold) never matches a brick, not even
    // the empty kind.
    if (index < 0 || m_targets[size_t(index)].kind == 0)
        return false;
    return BrickKindsMatch(m_targets[size_t(index)].kind, kind, true);
}

bool LevelTargets::IsOpen(int index) const
{
    // Indexes without a check: callers must rule out -1 first, as Matches and AreAllDone do.
    const LevelTarget& t = m_targets[size_t(index)];
    return m_stats.GetParam(t.counter) < t.required;
}

int LevelTargets::GetStatForKind(int32_t kind) const
{
    // If both targets match, the first one's counter is returned even when it is already full.
    for (int index : {m_first, m_second})
        if (Matches(index, kind))
            return m_targets[size_t(index)].counter;
    return -1;
}

bool LevelTargets::IsOpenTargetKind(int32_t kind) const
{
    for (int index : {m_first, m_second})
        if (Matches(index, kind) && IsOpen(index))
            return true;
    return false;
}

bool LevelTargets::AreAllDone() const
{
    for (int index : {m_first, m_second})
        if (index >= 0 && m_targets[size_t(index)].required > 0 && IsOpen(index))
            return false;
    return true;
}
