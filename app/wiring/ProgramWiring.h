#pragma once

// The program's start-up wiring, which the entry point and the tests that
// run the game as the program does share: it installs the game's answers to
// the services (game/servicedata: the player profile, level records, prices
// and developer switch), and chooses the screens that follow the start
// sequence: the main menu, the gameplay and town screens, the level editor
// ("Editor", reached only through the main menu's developer-mode button)
// and, with cheat keys, the developer's page ("Debug"). Main thread, before
// the application's Init.

class GameApp;

namespace Veltra {

void WireProgram(GameApp& app);

}  // namespace Veltra
