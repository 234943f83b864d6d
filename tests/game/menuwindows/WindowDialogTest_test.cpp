/*
 * Opens the dialog-listing window on a screen whose library holds two dialogs and one other
 * object, then follows a row from the list to the window it opens. The window builds its rows from
 * a template in its own library, and a button event that names its dialog opens the listed one and
 * shows that row's marker.
 */
#include "game/menuwindows/WindowDialogTest.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/drawables/Label.h"
#include "tests/support/game/MenuTestWorld.h"

namespace {

// The test window's own dialog and row template live in a library between
// the window's and the screen's, standing in for its repository.
class WindowDialogTestTest : public testsupport::MenuTestWorld {
protected:
    WindowDialogTestTest()
    {
        // WindowA and WindowB use the two different root elements a dialog can have, so both kinds
        // must be listed; the sprite is there to be left out.
        AddDialogXml("WindowA", "<DialogData size='300,200'/>");
        AddDialogXml("WindowB", "<Dialog size='300,200'/>");
        AddDialogXml("NotADialog", "<Sprite size='10,10'/>");
    }
};

TEST_F(WindowDialogTestTest, ListsTheDialogsOfTheScreensLibrariesAndOpensThem)
{
    auto* window = new WindowDialogTest(Screen(), nullptr);
    // The window's own library stands for "screens/dialog_test".
    AddDialogXml("WindowDialogTest",
                 "<DialogData size='600,500'><ScrollView name='ScrollView' size='600,400'>"
                 "<DisplayObject name='DialogsList'/></ScrollView></DialogData>",
                 window->GetLibrary());
    AddDialogXml("WindowRow",
                 "<Button size='300,40'><Label name='Name'/><DisplayObject name='Marker' visible='false'/></Button>",
                 window->GetLibrary());
    ASSERT_NE(nullptr, window->Open("WindowDialogTest"));
    ASSERT_TRUE(window->Show());
    Settle();
    OpalAnimation::DisplayObject* list = window->GetDialog()->FindChild("DialogsList");
    ASSERT_NE(nullptr, list);
    // Joining the names in child order checks the order of the rows as well as their number. Each
    // row is named "show!" plus its dialog, which is also the button name pressed below.
    std::string rows;
    for (const OpalAnimation::ChildEntry& e : list->GetChildren())
        rows += std::string(e.child->GetName().c_str()) + ";";
    EXPECT_EQ("show!WindowA;show!WindowB;", rows) << "neither its own dialogs nor other objects are listed";
    EXPECT_STREQ("WindowB",
                 dynamic_cast<OpalAnimation::Label*>(list->FindChild("show!WindowB/Name"))->GetText().c_str());

    PressButton("WindowDialogTest", "show!WindowB");
    Settle();
    EXPECT_EQ("WindowDialogTest,WindowB", OpenWindows());
    EXPECT_TRUE(list->FindChild("show!WindowB/Marker")->visible);
    EXPECT_FALSE(list->FindChild("show!WindowA/Marker")->visible);
    // Events of other dialogs are not the window's.
    window->OnDialogButton("WindowB", "show!WindowA");
    Settle();
    EXPECT_EQ("WindowDialogTest,WindowB", OpenWindows());
}

}  // namespace
