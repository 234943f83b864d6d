#pragma once

// The town screen's test world: the town scene (tests/support/game/TownScene.h),
// the shipped content of content/ as the game folder, the towns' price tables
// in the application library and a player profile in a temporary folder,
// where every profile setter saves at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/files/KPathRules.h"
#include "game/effects/GfxLayer.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "game/town/BuildingControl.h"
#include "game/town/DockItem.h"
#include "game/town/PreviewControl.h"
#include "game/townscreen/TownScreen.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/support/game/TownScene.h"
#include "tests/support/temp/TempFolder.h"

namespace townscreen_test {

using TestApp = testsupport::TownSceneApp;
using testsupport::PlainLevelScreen;
using testsupport::PlainScreen;
using testsupport::TestTownScreen;

class TownScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        RegisterGameEffects();
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
        KPathRules::setUserDataFolder(profiles.c_str());
        app = std::make_unique<TestApp>();
        Opal::SetAppObjectLibrary(&appLibrary);
        ASSERT_TRUE(appLibrary.OpenRepository("screens/town/prices"));

        ProfileManager::SetProfileFolderOverride(profiles / "profiles");
        ProfileManager::SetUserSettings(&settings);
        ASSERT_TRUE(ProfileManager::GetInstance()->ActivateSlot(0));
        ProfileManager::SetTownCount(2);

        testsupport::TownScreens made(app->GetWidgetManager());
        screens = std::move(made.manager);
        screen = made.town;
        levelScreen = made.levelScreen;
        ASSERT_TRUE(made.started);
    }
    void TearDown() override
    {
        screens.reset();
        Frame();
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        KPathRules::setUserDataFolder("");
        Opal::SetAppObjectLibrary(nullptr);
        app.reset();
    }

    void EnterTown() { ASSERT_TRUE(screens->ReplaceScreen("Town")); }
    void LeaveTown()
    {
        ASSERT_TRUE(screens->ReplaceScreen("MainMenu"));
        Frame();
    }
    // One logic step and one frame update of dt seconds.
    void Step(float dt = 0.01f) { app->Step(dt); }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.01f)
            Step();
    }
    // The end of a frame: deferred deletions.
    void Frame() { app->ProcessDeferredDeletes(); }

    DockItem* Item(int k) { return screen->GetDock()->GetItems()[k]; }
    DockItem* ItemFor(int building)
    {
        for (DockItem* item : screen->GetDock()->GetItems())
            if (item->GetIndex() == building)
                return item;
        return nullptr;
    }
    // Zooms the building's offer and presses its "Buy".
    void Buy(int building)
    {
        DockItem* item = ItemFor(building);
        ASSERT_NE(item, nullptr) << "no offer for building " << building;
        DockPanel* dock = screen->GetDock();
        dock->OnButtonPressed(item);
        Run(0.6f);
        dock->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(item->FindChild("Buy")));
        // The wave flies (when the stage has a size), the stage changes,
        // the offer comes back.
        Run(1.2f);
    }
    BuildingControl* Building(int i) { return screen->GetBuildings()[i]; }
    // The active slot's file as it is on disk now.
    int OnDisk(const std::string& key, int def)
    {
        Profile p;
        return p.Load(ProfileManager::GetSlotPath(0).c_str()) ? p.GetInt(key, def) : -999;
    }

    TempFolder profiles{"town"};
    Opal::Properties settings;
    std::unique_ptr<TestApp> app;
    Opal::Library appLibrary;
    std::unique_ptr<Opal::GameScreenManager> screens;
    TownScreen* screen = nullptr;
    PlainLevelScreen* levelScreen = nullptr;
};

}  // namespace townscreen_test
