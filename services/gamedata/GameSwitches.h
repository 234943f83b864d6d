#pragma once

// The game's switches that the services consult: developer mode. It is the
// game's rule (game/screens/AppSwitches.h: read once per process, kept
// across reboots), so the game implements GameSwitches (game/servicedata)
// and the program installs it at start-up with SetGameSwitches. With none
// installed developer mode is off. The logic thread, where the game reads its
// switches (the installed pointer: any thread). A plain switch of the
// properties needs no game: PropertyFlag.h.

class GameSwitches {
public:
    virtual ~GameSwitches() = default;
    virtual bool IsDeveloperMode() const = 0;
};

// The installed switches, or none; the installer keeps them alive until it
// installs others or none.
GameSwitches* GetGameSwitches();
void SetGameSwitches(GameSwitches* switches);

// The installed switches' developer mode; off without them.
bool IsDeveloperSwitchOn();
