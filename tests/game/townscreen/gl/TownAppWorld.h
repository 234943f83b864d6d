#pragma once

// The game's own application object (GameApp) under the test's X display:
// the real start-up with the data packs built beside the program
// (main.pak, settings.pak), the loader, the task queues, the screens and the
// player's profile in a temporary user-data folder. The game logic runs on
// the main thread (the settings switch the game thread off), and a script of
// steps runs after each drawn frame: each step answers whether it is done,
// the next one starts at the next frame, and a step that is not done within
// its time fails the run. The run ends when the script does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring/ProgramWiring.h"
#include "engine/files/KPathRules.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "game/app/GameApp.h"
#include "game/profile/ProfileManager.h"
#include "game/rateme/RateMe.h"
#include "game/startup/LoaderScreen.h"
#include "game/town/BuildingControl.h"
#include "game/town/DockItem.h"
#include "game/townscreen/TownScreen.h"
#include "game/windows/WindowController.h"
#include "registration/startup/RegisterStartupClasses.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/wait/StateWait.h"

namespace townapp_test {

struct Step {
    const char* what;
    std::function<bool()> done;
};

// How long one step may take: far above the normal time, since a step can
// wait for the loader's threads on a machine busy with other tests.
inline constexpr auto kStepTime = 3 * testsupport::kStateWait;

class TownLoopApp : public GameApp {
public:
    void PreInitHook() override
    {
        // The packs lie beside the game program, in the build folder, and
        // are opened by their names from the working folder (which the
        // system's start-up has set to the test program's folder).
        std::filesystem::current_path(VELTRA_BINARY_DIR);
        KPathRules::setGameFolder(VELTRA_BINARY_DIR);
        GameApp::PreInitHook();
    }
    void FrameDrawnHook() override
    {
        GameApp::FrameDrawnHook();
        ++frame;
        if (next >= script.size()) {
            Shutdown();
            return;
        }
        Step& step = script[next];
        if (stepFrames++ == 0)
            stepStart = std::chrono::steady_clock::now();
        if (step.done()) {
            ++next;
            stepFrames = 0;
        } else if (std::chrono::steady_clock::now() - stepStart > kStepTime) {
            failed = step.what;
            Shutdown();
        }
    }

    std::vector<Step> script;
    std::size_t next = 0;
    int stepFrames = 0;  // frames the current step has run
    std::chrono::steady_clock::time_point stepStart;
    long frame = 0;
    std::string failed;
};

class TownAppWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = std::filesystem::current_path();
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        const std::string user = data / "Dovang Studio/Veltra/";
        std::filesystem::create_directories(user);
        std::ofstream(user + "settings.xml")
            << "<Properties><Boolean id=\"UseGameThread\" value=\"false\"/>"
               "<Boolean id=\"CustomCursor\" value=\"false\"/><Boolean id=\"IsWindowed\" value=\"true\"/>"
               "<Boolean id=\"PerfTestRTT\" value=\"true\"/><Boolean id=\"PerfTestBlur\" value=\"true\"/>"
               "</Properties>";
        Veltra::RegisterStartupClasses();
        KRenderSystemGL::registerWithWindow();
        app = std::make_unique<TownLoopApp>();
        Veltra::WireProgram(*app);
    }
    void TearDown() override
    {
        app.reset();
        // What the application leaves to the program's end goes while the
        // folders it writes to are still set.
        ProfileManager::DestroyInstance();
        RateMe::DestroyInstance();
        unsetenv("XDG_DATA_HOME");
        std::filesystem::current_path(previousFolder);
        if (HasFailure() || getenv("VELTRA_SHOW_GAME_LOG") != nullptr) {
            std::ifstream log(data / "Dovang Studio/Veltra/log.txt");
            std::cerr << "--- the game's log\n" << log.rdbuf() << "\n";
        }
    }
    // Starts the game and runs its frames until the script ends; false when
    // the game did not start.
    bool Run()
    {
        if (!app->Init())
            return false;
        // A run with a frame limit never blocks its presents while the window
        // is without focus; the script's step times bound the run.
        app->SetFrameLimit(std::numeric_limits<long>::max());
        app->StartFirstScreens();
        app->MainLoop();
        return true;
    }

    Opal::GameScreenManager* Screens() { return app->GetScreenManager(); }
    TownScreen* Town() { return Screens() ? dynamic_cast<TownScreen*>(Screens()->FindScreen("Town")) : nullptr; }
    bool IsCurrent(const char* name)
    {
        return Screens() != nullptr && Screens()->GetCurrentScreenName() == KString(name) &&
               !Screens()->IsTransitionRunning();
    }
    // The loader has loaded the game: the screens are registered.
    bool GameLoaded()
    {
        auto* loader = Screens() ? dynamic_cast<LoaderScreen*>(Screens()->FindScreen("Loader")) : nullptr;
        return Town() != nullptr && (loader == nullptr || loader->IsLoaded());
    }
    // The town is shown, entered this long ago.
    bool TownShown(float seconds)
    {
        return IsCurrent("Town") && Town()->GetDock() != nullptr && Town()->GetTime() >= seconds;
    }
    DockItem* Offer(int building)
    {
        for (DockItem* item : Town()->GetDock()->GetItems())
            if (item->GetIndex() == building)
                return item;
        return nullptr;
    }
    std::vector<int> DockOrder()
    {
        std::vector<int> order;
        for (DockItem* item : Town()->GetDock()->GetItems())
            order.push_back(item->GetIndex());
        return order;
    }
    WindowController* Window(const char* dialog)
    {
        for (const OpalAnimation::ChildEntry& e : Town()->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child))
                if (!w->IsClosing() && w->GetDialog() != nullptr && w->GetName() == KString(dialog))
                    return w;
        return nullptr;
    }
    // Steps that buy the building's next stage through the dock: the offer
    // zooms, "Buy" is pressed, the offer comes back and the stage shows.
    void AddPurchase(int building, std::function<void()> afterPaying = {})
    {
        auto& s = app->script;
        s.push_back({"zoom the offer", [this, building] {
                         DockItem* item = Offer(building);
                         if (item == nullptr || Town()->GetDock()->GetRemoving() != nullptr)
                             return false;
                         Town()->GetDock()->OnButtonPressed(item);
                         return true;
                     }});
        s.push_back({"buy", [this, building, afterPaying] {
                         DockItem* item = Offer(building);
                         if (item->GetZoom() < 1.0f)
                             return false;
                         Town()->GetDock()->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(item->FindChild("Buy")));
                         if (afterPaying)
                             afterPaying();
                         return true;
                     }});
        s.push_back({"the stage arrives", [this, building] {
                         const BuildingControl* b = Town()->GetBuildings()[building];
                         return Town()->GetDock()->GetRemoving() == nullptr && b->GetTargetStage() < 0 &&
                                b->GetQueue().empty();
                     }});
    }

    TempFolder data{"townapp"};
    std::filesystem::path previousFolder;
    std::unique_ptr<TownLoopApp> app;
};

}  // namespace townapp_test
