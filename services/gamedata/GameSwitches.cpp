#include "services/gamedata/GameSwitches.h"

#include <atomic>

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
    const GameSwitches* switches = g_switches.load();
    return switches != nullptr && switches->IsDeveloperMode();
}
