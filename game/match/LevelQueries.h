#pragma once

// The level driver's questions that decide when a level ends and when the
// player may act, and the board callbacks the driver installs. They read the
// driver's state, handed in here, so that they hold none themselves.

#include <cstdint>
#include <vector>

#include "game/board/BoardEffectLayer.h"
#include "game/board/MatchBoard.h"

class BoardStats;
class LevelInfo;

struct LevelCompleteQuery {
    // The level has targets and all of them are reached.
    bool targetsDone = false;
    int pendingActions = 0;
    bool effectsIdle = true;
    // What the caller asks for beyond the targets.
    bool needBoardIdle = true;
    bool needEffectsIdle = true;
};

// False when a target is open; with the board asked, while it is busy, a
// brick has just landed or timed actions wait; with the effects asked, while
// an effect runs.
bool IsLevelComplete(const LevelCompleteQuery& query, const MatchBoard& board);
// Level seconds plus the seconds added, on time levels; 0 on move levels.
int GetSecondsLimit(const LevelInfo& info, const BoardStats& stats);
// Time levels: seconds played reach the limit; move levels: swap matches
// plus bonus moves reach the moves plus the moves added (panel bonuses do not
// count). False without level parameters or for another play type.
bool IsLimitReached(const LevelInfo* info, const BoardStats& stats);
// Input is open only when the grid layout takes the mouse and is shown with
// all its ancestors, and the driver itself takes the mouse.
bool IsInputLocked(bool layoutMouseVisible, bool layoutVisibleInTree, bool driverMouseVisible);

// The board's teleport callback: every pass through a teleport becomes a
// teleport effect on the board's effect layer.
void InstallTeleportEffects(MatchBoard& board, BoardEffectLayer& effects);
// The board's refill callback: every new brick's kind and sack come from the
// level's weights, with the fallers on the board and those brought down
// (statistics counter 11) counted at the moment of the spawn. The level and
// the statistics are borrowed and must outlive the board's callback. While
// `quiet` holds, a new brick takes no kind that would line up where it comes
// to rest; the flag is borrowed too.
void InstallRefillChoice(MatchBoard& board, const LevelInfo& info, const BoardStats& stats, const bool& quiet);

// Three values the butterfly logic keeps in lists, ordered by the third and
// then the second value.
struct ButterflyInfo {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};
bool ButterflyBefore(const ButterflyInfo& x, const ButterflyInfo& y);
bool ButterflyEqual(const ButterflyInfo& x, const ButterflyInfo& y);
