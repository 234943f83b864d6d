/*
 * Registers one maker per screen name with the application, after installing the service data. No
 * screen is built here: each maker, when called, creates a fresh object and passes its ownership
 * to the caller.
 */
#include "app/wiring/ProgramWiring.h"

#include <memory>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "game/app/GameApp.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/mainmenu/MainMenuScreen.h"
#include "game/screens/AppSwitches.h"
#include "game/servicedata/ServiceData.h"
#include "game/startup/DebugScreen.h"
#include "game/townscreen/TownScreen.h"
#include "tools/editor/screen/EditorScreen.h"

namespace Veltra {

namespace {

template <typename Screen>
GameApp::ScreenMaker Make()
{
    return [] { return std::make_unique<Screen>(); };
}

}  // namespace

void WireProgram(GameApp& app)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the program is wired on the main thread, before it starts");
    InstallServiceData();
    app.AddScreenMaker("MainMenu", Make<MainMenuScreen>());
    app.AddScreenMaker(GameplayScreen::kName, Make<GameplayScreen>());
    app.AddScreenMaker("Town", Make<TownScreen>());
    app.AddScreenMaker(EditorScreen::kName, Make<EditorScreen>());
    // The developer's page exists only while the cheat keys are on.
    app.AddScreenMaker("Debug", []() -> std::unique_ptr<Opal::GameScreen> {
        // Checked on each call, not at registration, so the switch's state at that moment decides;
        // a caller must expect null from this maker.
        if (!IsCheatKeysEnabled())
            return nullptr;
        return std::make_unique<DebugScreen>();
    });
}

}  // namespace Veltra
