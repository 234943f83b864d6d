#pragma once

// The test world of the main menu's windows and screen: an application
// without a window (its widget manager, sound managers, settings and
// deferred deletion are real; reboot requests are counted), every display
// object class the menu's documents name, one screen in the widget manager
// whose library holds the dialogs a test adds, a profile sandbox, a user-data
// folder and rate-me files in a temporary folder (the rating pages opened are
// recorded), and helpers to step the logic and to see which windows are open.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/rateme/RateMe.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/AppFolders.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/temp/TempFolder.h"

namespace testsupport {

// Points the user-data folder into a temporary folder while it lives.
class UserDataSandbox {
public:
    UserDataSandbox()
    {
        if (const char* old = getenv("XDG_DATA_HOME"))
            previous = old;
        setenv("XDG_DATA_HOME", temp.c_str(), 1);
        Opal::SetAppFolderNames("VeltraTest", "Menu");
        std::filesystem::create_directories(Opal::GetUserDataFolder().c_str());
    }
    ~UserDataSandbox()
    {
        if (previous.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
    }
    UserDataSandbox(const UserDataSandbox&) = delete;
    UserDataSandbox& operator=(const UserDataSandbox&) = delete;

    std::string Path(const std::string& name) const { return std::string(Opal::GetUserDataFolder().c_str()) + name; }

    TempFolder temp{"userdata"};
    std::string previous;
};

class MenuTestApp : public Opal::OpalAppBase {
public:
    MenuTestApp()
    {
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
    void RequestReboot() override { ++reboots; }
    int reboots = 0;
};

// A screen that logs the dialog buttons it hears.
class MenuLogScreen : public Opal::ScreenWidget {
public:
    void OnDialogButton(const KString& d, const KString& b) override
    {
        log.push_back(std::string(d.c_str()) + " " + b.c_str());
    }
    std::vector<std::string> log;
};

class MenuTestWorld : public ::testing::Test {
protected:
    MenuTestWorld()
    {
        OpalAnimation::RegisterAnimationMutators();
        (void)profiles.Manager();
        RateMe::SetFilePaths(userData.temp / "rateme_rules.json", userData.temp / "rateme.json");
        RateMe::SetPageOpener([this](const char* address) {
            opened_pages.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        if (app) {
            Frame();
            app.reset();
        }
        RateMe::DestroyInstance();
        RateMe::SetFilePaths("", "");
        RateMe::SetPageOpener(nullptr);
    }

    // The screen the windows open on, made on first use.
    MenuLogScreen* Screen()
    {
        if (screen == nullptr) {
            screen = new MenuLogScreen();
            screen->SetWidth(1024);
            screen->SetHeight(768);
            manager()->AddChild(screen, true);
        }
        return screen;
    }
    Opal::WidgetManager* manager() { return app->GetWidgetManager(); }
    Opal::Library* library() { return Screen()->GetScreenLibrary(); }

    // The first element of an XML text read through the registry with the
    // screen's library.
    std::unique_ptr<OpalAnimation::DisplayObject> Read(const std::string& xml)
    {
        return OpalAnimation::ReadDisplayObjectBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0,
                                                     library());
    }
    // A dialog read from XML into the screen's library under its name.
    void AddDialogXml(const std::string& name, const std::string& xml, Opal::Library* into = nullptr)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> dialog = Read(xml);
        ASSERT_TRUE(dialog != nullptr) << xml;
        dialog->SetName(name.c_str());
        (into != nullptr ? into : library())->SetDisplayObject(name.c_str(), std::move(dialog));
    }
    // One logic step and one frame of dt seconds.
    void Step(float dt = 0.01f)
    {
        manager()->Events().Update();
        manager()->Events().UpdateF(dt);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    void Frame() { app->ProcessDeferredDeletes(); }
    // The screen whose windows the helpers below look at: the test's own
    // screen unless a test puts another one here.
    Opal::ScreenWidget* Owner() { return owner != nullptr ? owner : Screen(); }
    // The windows open on that screen, by their dialogs' names.
    std::string OpenWindows()
    {
        std::string names;
        for (const OpalAnimation::ChildEntry& e : Owner()->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child))
                if (!w->IsClosing())
                    names += (names.empty() ? "" : ",") + std::string(w->GetName().c_str());
        return names;
    }
    WindowController* FindWindow(const std::string& name)
    {
        for (const OpalAnimation::ChildEntry& e : Owner()->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child))
                if (!w->IsClosing() && name == w->GetName().c_str())
                    return w;
        return nullptr;
    }
    // Presses the button of an open window's dialog, as a click would.
    void PressButton(const std::string& window, const std::string& button)
    {
        WindowController* w = FindWindow(window);
        ASSERT_TRUE(w != nullptr) << window;
        ASSERT_TRUE(w->GetDialog() != nullptr) << window;
        w->GetDialog()->OnButtonClickedByName(button.c_str());
    }
    // Lets windows finish showing or closing and deletes the closed ones.
    void Settle()
    {
        Steps(3);
        Frame();
    }

    UserDataSandbox userData;
    ProfileSandbox profiles;
    std::vector<std::string> opened_pages;
    std::unique_ptr<MenuTestApp> app = std::make_unique<MenuTestApp>();
    MenuLogScreen* screen = nullptr;
    Opal::ScreenWidget* owner = nullptr;
};

}  // namespace testsupport
