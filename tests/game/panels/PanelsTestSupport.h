#pragma once

// The panels' test world: the windows' application and screen, a profile
// sandbox, panels read from XML onto the screen, and the windows they open.

#include <memory>
#include <string>

#include "tests/game/windows/WindowsTestSupport.h"
#include "tests/support/game/ProfileSandbox.h"

namespace panels_test {

class PanelsTest : public windows_test::WindowsTest {
protected:
    PanelsTest() { (void)profiles.Manager(); }

    // Windows still open close first: the screen's library holds their dialogs.
    void TearDown() override
    {
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* window = dynamic_cast<WindowController*>(e.child))
                (void)window->Close();
        Steps(3);
        Frame();
        WindowsTest::TearDown();
    }

    // Reads a panel onto the screen and initialises it.
    template <class T>
    T* AddPanel(const std::string& xml)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> read = Read(xml);
        auto* panel = dynamic_cast<T*>(read.get());
        if (panel == nullptr)
            return nullptr;
        screen->AddChild(read.release(), true);
        panel->InitAll();
        return panel;
    }
    // The dialog names of the windows open on the screen, in order.
    std::string OpenWindows()
    {
        std::string names;
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (e.child != nullptr && e.child->IsA("WindowController"))
                names += (names.empty() ? "" : ",") + std::string(e.child->GetName().c_str());
        return names;
    }
    // A dialog with the named labels (and plain objects for the rest).
    void AddInfoDialog(const char* name, const std::string& children)
    {
        AddDialogXml(name, "<DialogData name='" + std::string(name) + "' size='300,200'>" + children + "</DialogData>");
    }

    testsupport::ProfileSandbox profiles;
};

}  // namespace panels_test
