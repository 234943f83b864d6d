#pragma once

// The windows' test world: an application without a window (its widget
// manager, settings and deferred deletion are real), one screen in the
// manager whose library holds the dialogs and mutator lists a test adds,
// and a log of what the screen hears from its dialogs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/store/Library.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/properties/Properties.h"
#include "tests/support/temp/TempFolder.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"

namespace windows_test {

using Log = std::vector<std::string>;

// An application without a window: the managers that need none.
class TestApp : public Opal::OpalAppBase {
public:
    TestApp()
    {
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
};

// A screen that logs the dialog events it receives.
class LogScreen : public Opal::ScreenWidget {
public:
    void OnDialogEvent(const KString& d, const KString& b) override
    {
        log.push_back("event " + std::string(d.c_str()) + " " + b.c_str());
    }
    void OnDialogButton(const KString& d, const KString& b) override
    {
        log.push_back("button " + std::string(d.c_str()) + " " + b.c_str());
    }
    Log log;
};

// Logs the listener operations of a window.
class LogListener : public WindowControllerListener {
public:
    void OnWindowShow(const KString& n) override { log.push_back("show " + std::string(n.c_str())); }
    void OnWindowHide(const KString& n) override { log.push_back("hide " + std::string(n.c_str())); }
    void OnWindowShown(const KString& n) override { log.push_back("shown " + std::string(n.c_str())); }
    void OnWindowClosed(const KString& n) override { log.push_back("closed " + std::string(n.c_str())); }
    Log log;
};

class WindowsTest : public ::testing::Test {
protected:
    WindowsTest()
    {
        OpalAnimation::RegisterAnimationMutators();
        ProfileManager::SetProfileFolderOverride(profiles / "profiles");
        ProfileManager::SetUserSettings(app->GetSettings());
        screen = new LogScreen();
        screen->SetWidth(1024);
        screen->SetHeight(768);
        manager()->AddChild(screen, true);
    }
    // Before the derived fixtures' members go: windows still open report
    // to them while the manager is torn down.
    void TearDown() override
    {
        if (app) {
            Frame();
            // The screens and windows go first; the profile manager writes
            // into the application's settings as it goes.
            screen = nullptr;
            app->GetWidgetManager()->RemoveAllChildren(true);
            Frame();
            ProfileManager::DestroyInstance();
            app.reset();
        }
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
    }

    Opal::WidgetManager* manager() { return app->GetWidgetManager(); }
    Opal::Library* library() { return screen->GetScreenLibrary(); }

    // A dialog in the screen's library: 300 x 200 at (362, 284).
    template <class T = DialogData>
    T* AddDialog(const char* name, std::unique_ptr<T> dialog = std::make_unique<T>(), Opal::Library* into = nullptr)
    {
        T* raw = dialog.get();
        raw->SetName(name);
        raw->SetLayout("");
        raw->SetX(362);
        raw->SetY(284);
        raw->SetWidth(300);
        raw->SetHeight(200);
        (into != nullptr ? into : library())->SetDisplayObject(name, std::move(dialog));
        return raw;
    }
    // The first element of an XML text read through the registry, with the
    // screen's library.
    std::unique_ptr<OpalAnimation::DisplayObject> Read(const std::string& xml)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        return OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), library());
    }
    // Reads a dialog element into the screen's library under its name.
    template <class T = DialogData>
    T* AddDialogXml(const char* name, const std::string& xml)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> read = Read(xml);
        auto* typed = dynamic_cast<T*>(read.get());
        if (typed == nullptr)
            return nullptr;
        (void)read.release();
        return AddDialog<T>(name, std::unique_ptr<T>(typed));
    }
    // A mutator list in the screen's library that waits `seconds`.
    void AddWaitList(const char* name, float seconds)
    {
        auto list = std::make_unique<OpalAnimation::MutatorList>();
        list->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(seconds, false));
        library()->SetLibObject(name, std::move(list));
    }
    // One logic step and one frame update of dt seconds.
    void Step(float dt = 0.01f)
    {
        manager()->Events().Update();
        manager()->Events().UpdateF(dt);
    }
    void Steps(int n, float dt = 0.01f)
    {
        for (int i = 0; i < n; ++i)
            Step(dt);
    }
    // The end of a frame: deferred deletions.
    void Frame() { app->ProcessDeferredDeletes(); }
    void Click(int x, int y)
    {
        manager()->Events().MouseMove(x, y);
        manager()->Events().MouseDown(x, y, 1);
        manager()->Events().MouseUp(x, y, 1);
    }

    TempFolder profiles{"windows"};
    std::unique_ptr<TestApp> app = std::make_unique<TestApp>();
    LogScreen* screen = nullptr;
};

}  // namespace windows_test
