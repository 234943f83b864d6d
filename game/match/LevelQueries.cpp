/*
 * Answers whether a level is complete, out of moves or time, or closed to input, from values
 * passed in with each call. It also installs two board callbacks that keep references to their
 * arguments and read them afresh on each call. The last two functions order and compare butterfly
 * entries.
 */
#include "game/match/LevelQueries.h"

#include "game/board/RefillChoice.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"

bool IsLevelComplete(const LevelCompleteQuery& query, const MatchBoard& board)
{
    if (!query.targetsDone)
        return false;
    if (query.needBoardIdle && (board.IsBusy() || board.HasLanded() || query.pendingActions > 0))
        return false;
    if (query.needEffectsIdle && !query.effectsIdle)
        return false;
    return true;
}

int GetSecondsLimit(const LevelInfo& info, const BoardStats& stats)
{
    if (info.GetParam(LevelParam::PlayType) != 1)
        return 0;
    return info.GetParam(LevelParam::Seconds) + stats.GetParam(BoardStat::SecondsAdded);
}

bool IsLimitReached(const LevelInfo* info, const BoardStats& stats)
{
    if (!info)
        return false;
    switch (info->GetParam(LevelParam::PlayType)) {
    case 1: return stats.GetSeconds() >= GetSecondsLimit(*info, stats);
    case 0:
        // With 20 moves in the level and 5 added, the limit is reached at the 25th move used.
        return stats.GetMovesUsed(false) >= stats.GetParam(BoardStat::MovesAdded) + info->GetParam(LevelParam::Moves);
    default: return false;
    }
}

bool IsInputLocked(bool layoutMouseVisible, bool layoutVisibleInTree, bool driverMouseVisible)
{
    return !(layoutMouseVisible && layoutVisibleInTree && driverMouseVisible);
}

void InstallTeleportEffects(MatchBoard& board, BoardEffectLayer& effects)
{
    // The layer may die before the board: the callback then shows nothing.
    board.SetTeleportCallback([&board, &effects, life = effects.GetLife()](GridCell from, GridCell to) {
        if (life.IsAlive())
            effects.AddTeleport(board, from, to);
    });
}

void InstallRefillChoice(MatchBoard& board, const LevelInfo& info, const BoardStats& stats, const bool& quiet)
{
    board.SetRefillCallback([&board, &info, &stats, &quiet](int column, int row, const std::vector<int32_t>& colours,
                                                            int32_t& kind, int32_t& sack) {
        // Built inside the callback so that each spawn sees the current fallers, not those present
        // at installation.
        RefillState state{board.CountFallers(), stats.GetParam(BoardStat::Fallers)};
        // Without the board pointer in the state, the choice has no board to check for lines.
        if (quiet) {
            state.quietBoard = &board;
            state.column = column;
            state.row = row;
        }
        ChooseRefillKind(info, colours, state, kind, sack);
    });
}

bool ButterflyBefore(const ButterflyInfo& x, const ButterflyInfo& y)
{
    // Leaves `a` out: entries that differ only in `a` tie here, though ButterflyEqual tells them
    // apart. An entry with b 5, c 1 comes before one with b 0, c 2.
    return x.c < y.c || (x.c == y.c && x.b < y.b);
}

bool ButterflyEqual(const ButterflyInfo& x, const ButterflyInfo& y)
{
    return x.a == y.a && x.b == y.b && x.c == y.c;
}
