/*
 * Drives the social windows against a scripted backend: the friend picker that sends a life, the
 * sync window, the login window and the invite window. The fixture registers the window makers,
 * adds dialog XML and hands three friends to SocialHelper before a test opens anything. Each test
 * then presses buttons by name or calls a window's handlers directly, lets the world settle, and
 * checks the selection, the backend's counts and the names of the windows left open.
 */
#include "game/socialwindows/WindowFriendList.h"

#include <gtest/gtest.h>

#include "game/socialwindows/RegisterSocialWindows.h"
#include "game/socialwindows/WindowFacebook.h"
#include "game/socialwindows/WindowSync.h"
#include "game/windows/WindowMakers.h"
#include "services/social/FacebookBridge.h"
#include "services/social/SocialSettings.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "tests/support/game/MenuTestWorld.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/social/ScriptedSocialBackend.h"

namespace {

class SocialWindowsTest : public testsupport::MenuTestWorld {
protected:
    SocialWindowsTest()
    {
        RegisterSocialWindows();
        AddDialogXml("ButtonSelectUser",
                     "<Button name='row' tags='select'><DisplayObject name='check'/>"
                     "<Label name='name'/><Sprite name='picture'/></Button>");
        AddDialogXml("WindowSendLife",
                     "<DialogData size='600,500'><Checkbox name='SelectAllCheck'/>"
                     "<ScrollView name='view' size='400,300'><FlowPanel name='Buttons' "
                     "flow_dir='vertical'/></ScrollView><Button name='Send'/></DialogData>");
        AddDialogXml("Connection_Error", "<DialogData size='100,100'/>");
        // The helper has to exist before Get() can take the friend list further down.
        SocialHelper::Create();
        Opal::OpalVarArray friends;
        for (const char* id : {"f1", "f2", "f3"}) {
            // id + 1 skips the leading letter: "f2" gives "u2", so "fb_lookup/f2" answers "u2" and
            // "users/u2/profile" holds the name "Name u2". The rows are later found by this user
            // id, not by the friend id.
            const std::string uid = std::string("u") + (id + 1);
            backend.records[std::string("fb_lookup/") + id] = Opal::OpalVar(uid);
            backend.records["users/" + uid + "/profile"] =
                Opal::OpalVar(Opal::OpalVarMap{{"name", Opal::OpalVar("Name " + uid)}});
            friends.push_back(Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(std::string(id))}}));
        }
        SocialHelper::Get()->OnUserFriends(Opal::OpalVar(friends));
    }
    // The body runs before the members are destroyed, so the helper goes while the scripted
    // backend is still installed.
    ~SocialWindowsTest() override { SocialHelper::Destroy(); }

    // Keeps the window in the member that SelectAll() and Row() read, so a test must call this
    // before either of them.
    WindowFriendList* Open()
    {
        window = dynamic_cast<WindowFriendList*>(MakeWindow("WindowSendLife", Screen()));
        EXPECT_NE(window, nullptr);
        EXPECT_NE(nullptr, window->Open("WindowSendLife"));
        EXPECT_TRUE(window->Show());
        Settle();
        return window;
    }
    Opal::Checkbox* SelectAll()
    {
        return dynamic_cast<Opal::Checkbox*>(window->GetDialog()->FindChild("SelectAllCheck"));
    }
    // Null when the Buttons panel has no child named after this user id, or when that child is not
    // a button.
    Opal::ButtonWidget* Row(const char* uid)
    {
        return dynamic_cast<Opal::ButtonWidget*>(window->GetDialog()->FindChild(std::string("Buttons/") + uid));
    }

    // Declared before the scope object that refers to it: members are destroyed in reverse order,
    // so the scope ends while the backend is still alive.
    testsupport::ScriptedSocialBackend backend;
    testsupport::ScopedSocialBackend installed{backend};
    WindowFriendList* window = nullptr;
};

TEST_F(SocialWindowsTest, EveryFriendStartsSelectedAndTheBoxFollowsTheRows)
{
    Open();
    ASSERT_NE(Row("u2"), nullptr);
    EXPECT_EQ(window->GetSelected(), (std::vector<KString>{"u1", "u2", "u3"}));
    EXPECT_TRUE(SelectAll()->IsChecked());
    // A press toggles the row. From u1, u2, u3 it leaves u1 and u3 and clears the box; the second
    // press completes the selection and the box is checked again.
    window->OnButtonPressed(Row("u2"));
    EXPECT_EQ(window->GetSelected(), (std::vector<KString>{"u1", "u3"}));
    EXPECT_FALSE(SelectAll()->IsChecked());
    window->OnButtonPressed(Row("u2"));
    EXPECT_TRUE(SelectAll()->IsChecked());
    window->OnCheckboxChangedByName("SelectAllCheck", false);
    EXPECT_TRUE(window->GetSelected().empty());
}

TEST_F(SocialWindowsTest, SendingWithNobodySelectedStillSendsAndClosesTheWindow)
{
    // Both flags are set so that the login state cannot make the send fail; the failed send below
    // sets neither.
    backend.facebookAvailable = true;
    backend.facebookLoggedIn = true;
    Open();
    window->OnCheckboxChangedByName("SelectAllCheck", false);
    PressButton("WindowSendLife", "Send");
    Settle();
    // With nobody selected no "add" call reaches the backend, yet the send counts as done: neither
    // the window nor an error dialog is left.
    EXPECT_EQ(backend.Count("add"), 0);
    EXPECT_EQ(OpenWindows(), "");
}

TEST_F(SocialWindowsTest, AFailedSendOpensTheConnectionError)
{
    Open();
    PressButton("WindowSendLife", "Send");  // not logged in to the social network
    Settle();
    // The whole string is compared, so the send window must have closed as well.
    EXPECT_EQ(OpenWindows(), "Connection_Error");
}

TEST_F(SocialWindowsTest, TheSyncWindowNeverShowsADialog)
{
    testsupport::LogCapture log;
    auto* sync = new WindowSync(Screen(), nullptr);
    // The layout is supplied on purpose, so the null from Open() cannot be blamed on a missing
    // dialog.
    AddDialogXml("WindowSync", "<DialogData size='100,100'/>");
    EXPECT_EQ(sync->Open("WindowSync"), nullptr);
    EXPECT_FALSE(sync->Show());  // deletes itself at the end of the frame
    Settle();
    EXPECT_EQ(OpenWindows(), "");
}

TEST_F(SocialWindowsTest, TheLoginWindowOpensThroughTheHelper)
{
    AddDialogXml("WindowFacebookLogin", "<DialogData size='300,200'><Button name='Connect'/></DialogData>");
    SocialHelper::ShowFacebookLogin(Screen());
    Settle();
    EXPECT_EQ(OpenWindows(), "WindowFacebookLogin");
    PressButton("WindowFacebookLogin", "Connect");  // the null services: Login answers true, no error note
    Settle();
    EXPECT_EQ(OpenWindows(), "");
}

std::vector<std::string>& Opened()
{
    // The opener is a plain function that cannot capture a test's locals, so the addresses go to a
    // static list. It outlives a test, which is why the test clears it first.
    static std::vector<std::string> opened;
    return opened;
}

bool RecordOpen(const char* address)
{
    Opened().push_back(address);
    return true;
}

TEST_F(SocialWindowsTest, InviteOpensTheSharePageAndClosesTheWindow)
{
    Opened().clear();
    SetWebPageOpener(&RecordOpen);
    AddDialogXml("WindowFacebookFriends", "<DialogData size='300,200'><Button name='Invite'/></DialogData>");
    auto* window = MakeWindow("WindowFacebookFriends", Screen());
    ASSERT_NE(window->Open("WindowFacebookFriends"), nullptr);
    ASSERT_TRUE(window->Show());
    Settle();
    PressButton("WindowFacebookFriends", "Invite");
    Settle();
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_NE(Opened()[0].find("/dialog/share?"), std::string::npos);
    EXPECT_EQ(OpenWindows(), "");
    // The opener stays set after the test body, so the recorder is taken out again for the tests
    // that follow.
    SetWebPageOpener(nullptr);
}

}  // namespace
