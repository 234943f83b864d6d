#pragma once

// The screen a level is played on, as the code that changes to it sees it.
// The gameplay screen (game/gameplay) implements it and is managed under
// kName. Whoever changes to it hands it the level number first: the main
// menu's and the town's Play, and the application when the screen is
// entered by name (the screen current before a reboot, a developer's start
// screen). The screen plays the level handed since its last entry; entered
// without one (by name, from a layout or a test) it plays LevelToPlay().
//
// Update thread only.

#include "engine/system/KString.h"

namespace Opal {
class GameScreenManager;
}

class LevelScreen {
public:
    static constexpr const char* kName = "Gameplay";

    // The level the screen's next entry plays.
    virtual void SetLevelNumber(int level) = 0;

protected:
    ~LevelScreen() = default;
};

// The level Play starts: in developer mode the editor's level (the setting
// "EditorLevel", default 1; 0, the editor's unsaved map, and below give 1),
// otherwise the profile's next level.
int LevelToPlay();

// Hands `level` to the level screen that `screens` manages and changes to
// it; false, handing nothing, when no level screen is managed under kName.
bool ReplaceWithLevel(Opal::GameScreenManager& screens, int level);

// Changes to the screen managed as `name`; the level screen is handed
// LevelToPlay first, so entered by name it plays what Play would start.
// False when the manager refuses the change (no such screen).
bool ReplaceWithScreenNamed(Opal::GameScreenManager& screens, const KString& name);
