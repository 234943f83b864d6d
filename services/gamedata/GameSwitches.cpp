/*
 * Keeps the installed switches in an atomic pointer and answers the developer-mode question
 * through it.
 */
#include "services/gamedata/GameSwitches.h"

#include <atomic>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

std::atomic<GameSwitches*> g_switches{nullptr};

}  // namespace

GameSwitches* GetGameSwitches()
{
    return g_switches.load();
}

void SetGameSwitches(GameSwitches* switches)
{
    g_switches.store(switches);
}

bool IsDeveloperSwitchOn()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the game's switches are read on the thread that runs the game logic only");
    // Loaded once, so the null test and the call see the same object.
    const GameSwitches* switches = g_switches.load();
    return switches != nullptr && switches->IsDeveloperMode();
}
