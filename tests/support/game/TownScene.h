#pragma once

// The town screen's scene for tests: an application without a window (its
// widget manager of 1024 × 768, properties and deferred deletion are real,
// and the once-read switches are read afresh), the town screen without
// transitions and two plain screens to leave it for, "MainMenu" and the
// gameplay screen's stand-in, which keeps the level it was handed. Without a
// window no picture loads (the skeletal stages have no skeleton and switch at
// once). The game folder, the application library and the profile are the
// test's to set up.

#include <memory>

#include "game/screens/AppSwitches.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/ScreenWidgetStretch.h"
#include "game/townscreen/TownScreen.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/support/opal/WithoutTransitions.h"

namespace testsupport {

class TownSceneApp : public Opal::OpalAppBase {
public:
    TownSceneApp()
    {
        ForgetOnceReadSwitches();
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
    ~TownSceneApp() override { ForgetOnceReadSwitches(); }
    Opal::Properties& properties() { return *GetProperties(); }

    // One logic step and one frame update of dt seconds.
    void Step(float dt)
    {
        GetWidgetManager()->Events().Update();
        GetWidgetManager()->Events().UpdateF(dt);
    }
};

// A screen to leave the town for.
class PlainScreen : public WithoutTransitions<ScreenWidgetStretch> {};
// The gameplay screen's stand-in: it keeps the level it was handed.
class PlainLevelScreen : public PlainScreen, public LevelScreen {
public:
    void SetLevelNumber(int level) override { handed = level; }
    int handed = 0;
};
// The town screen as the tests enter it.
class TestTownScreen : public WithoutTransitions<TownScreen> {};

// The screens over the application's widget manager: "MainMenu", "Gameplay"
// (the stand-in) and "Town", all changing at once, started on "MainMenu". No
// task queue runs, so the town loads at once when it is entered.
struct TownScreens {
    explicit TownScreens(Opal::WidgetManager* widgets) : manager(std::make_unique<Opal::GameScreenManager>(widgets))
    {
        manager->ManageGameScreen("MainMenu", std::make_unique<PlainScreen>(), false);
        auto level = std::make_unique<PlainLevelScreen>();
        levelScreen = level.get();
        manager->ManageGameScreen("Gameplay", std::move(level), false);
        auto made = std::make_unique<TestTownScreen>();
        town = made.get();
        manager->ManageGameScreen("Town", std::move(made), false);
        started = manager->Init("MainMenu", true);
    }

    std::unique_ptr<Opal::GameScreenManager> manager;
    TownScreen* town = nullptr;
    PlainLevelScreen* levelScreen = nullptr;
    bool started = false;
};

}  // namespace testsupport
