/*
 * Runs an EventSystemManager against a real screen manager filled with recording screens, and
 * against a profile kept on disk. System event 1 is the back key: the current screen decides
 * whether it shuts the app down, goes to the main menu or does nothing, and it changes nothing
 * while a transition runs. Losing focus writes the active profile to its file.
 */
#include "game/app/EventSystemManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/app/AppTestSupport.h"
#include "tests/game/profile/ProfileManagerFixture.h"
#include "tests/game/screens/ScreenSupport.h"

using app_test::Manage;

TEST(EventSystemManager, TheBackKeyPerScreen)
{
    struct Case {
        const char* current;
        bool quits;
        const char* after;
    };
    // Three outcomes: the menu and the start-up screens quit and stay current, Town and Gameplay
    // go to MainMenu without quitting, Editor and Debug ignore the key. The lower-case "gameplay"
    // checks that case does not matter, as the screen is registered as "Gameplay".
    const Case cases[] = {
        {"MainMenu", true, "MainMenu"},  {"Loader", true, "Loader"},  {"Branding", true, "Branding"},
        {"Video", true, "Video"},        {"Dovang", true, "Dovang"},  {"Town", false, "MainMenu"},
        {"gameplay", false, "MainMenu"}, {"Editor", false, "Editor"}, {"Debug", false, "Debug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        screens_test::TestApp app;
        std::vector<std::string> log;
        Opal::GameScreenManager manager(nullptr);
        Manage(manager, log,
               {"MainMenu", "Loader", "Branding", "Video", "Dovang", "Town", "Gameplay", "Editor", "Debug"});
        manager.PushScreen(c.current);
        EventSystemManager events(&manager);
        // Event 2 must leave the app and the screen alone. Had it moved Town to MainMenu, the back
        // key below would quit and fail that case.
        events.SystemEvent(2);
        EXPECT_FALSE(app.IsShuttingDown());
        events.SystemEvent(1);
        EXPECT_EQ(app.IsShuttingDown(), c.quits);
        EXPECT_EQ(KString::compareNoCase(manager.GetCurrentScreenName(), c.after), 0);
    }
}

TEST(EventSystemManager, TheBackKeyWaitsForARunningTransition)
{
    screens_test::TestApp app;
    std::vector<std::string> log;
    // A host makes the screens' fades run.
    Opal::Widget host;
    Opal::GameScreenManager manager(&host);
    class FadingScreen : public app_test::RecordingScreen {
    public:
        using RecordingScreen::RecordingScreen;
        // Brings back the base class's fade, which RecordingScreen turns off; without it the
        // replacement would be immediate and no transition would run.
        std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString& next) override
        {
            return GameScreen::GetExitTransition(next);
        }
    };
    (void)manager.ManageGameScreen("Town", std::make_unique<FadingScreen>(&log, "Town"), false);
    Manage(manager, log, {"MainMenu", "Gameplay"});
    manager.PushScreen("Town");
    manager.ReplaceScreen("Gameplay");
    ASSERT_TRUE(manager.IsTransitionRunning());
    EventSystemManager events(&manager);
    events.SystemEvent(1);
    EXPECT_FALSE(app.IsShuttingDown());
    // Town is still current while it fades out; a back key that was acted on would have quit or
    // led to MainMenu.
    EXPECT_EQ(KString::compareNoCase(manager.GetCurrentScreenName(), "Town"), 0);
}

using FocusLoss = profile_test::ProfileManagerTest;

TEST_F(FocusLoss, SavesTheActiveProfileAndNothingWithoutOne)
{
    screens_test::TestApp app;
    Opal::GameScreenManager manager(nullptr);
    EventSystemManager events(&manager);
    Profile* active = Manager().GetActiveProfile();
    ASSERT_NE(active, nullptr);
    // Changed in memory only, as the intro-video flag is.
    ASSERT_TRUE(active->SetInt("video", 1));
    // The file must still lack the change, or the 1 read after the focus loss would prove nothing.
    ASSERT_EQ(OnDisk(0, "video", 0), 0);
    events.LostFocus();
    EXPECT_EQ(OnDisk(0, "video", 0), 1);

    ASSERT_TRUE(Manager().ActivateSlot(-1));
    // With no slot active, the file of the slot used before must stay the same byte for byte.
    const std::string before = profile_test::readFile(Slot(0));
    events.LostFocus();
    EXPECT_EQ(profile_test::readFile(Slot(0)), before);
    EXPECT_EQ(Manager().GetActiveProfile(), nullptr);
}
