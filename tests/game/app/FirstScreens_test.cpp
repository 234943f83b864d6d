/*
 * Checks how the start-up screens are stacked and left, and which screen follows a reboot. The
 * switches decide which logos and film lie above the Loader; each pop uncovers the next, and the
 * Loader at the bottom gives way to the pending screen or the main menu. The intro film depends on
 * a "video" flag in the player's profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/GameApp.h"
#include "game/profile/Profile.h"
#include "tests/game/app/AppTestSupport.h"

using app_test::Manage;
using app_test::Stack;

TEST(FirstScreens, TheStackFromTheSwitches)
{
    struct Case {
        const char* label;
        FirstScreenChoice choice;
        const char* stack;
        const char* entered;
    };
    // Stacks read from bottom to top. The first switch leaves the Loader alone even with the
    // others set; the second adds Branding, the third puts it above Dovang instead of below, and
    // the fourth adds Video right above the Loader.
    const Case cases[] = {
        {"skip", {true, true, true, true}, "Loader", "enter Loader"},
        {"logo only", {false, false, false, true}, "Loader,Video,Dovang", "enter Dovang"},
        {"video seen", {false, false, false, false}, "Loader,Dovang", "enter Dovang"},
        {"branding", {false, true, false, true}, "Loader,Video,Branding,Dovang", "enter Dovang"},
        {"branding, logo last", {false, true, true, false}, "Loader,Dovang,Branding", "enter Branding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> log;
        Opal::GameScreenManager manager(nullptr);
        Manage(manager, log, {"Loader", "Video", "Dovang", "Branding"});
        QueueFirstScreens(manager, c.choice);
        EXPECT_EQ(Stack(manager), c.stack);
        // Only the top screen is entered. The screens queued beneath it must not start yet, so the
        // log holds a single line.
        EXPECT_EQ(log, std::vector<std::string>{c.entered});
    }
}

TEST(FirstScreens, TheIntroFilmOncePerPlayer)
{
    Profile unseen;
    Profile seen;
    ASSERT_TRUE(seen.SetInt("video", 1));
    struct Case {
        const char* label;
        bool shipped;
        const Profile* active;
        bool shown;
    };
    // A film that is not shipped is never shown, whatever the profile says. With no active profile
    // the player counts as new and sees it.
    const Case cases[] = {
        {"no film", false, nullptr, false},  {"no film, unseen", false, &unseen, false},
        {"new player", true, nullptr, true}, {"unseen", true, &unseen, true},
        {"seen", true, &seen, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ShouldShowIntroVideo(c.shipped, c.active), c.shown);
    }
    // The loader marks it seen once the logos are gone.
    MarkIntroVideoSeen(&unseen);
    EXPECT_EQ(unseen.GetInt("video", 0), 1);
    EXPECT_FALSE(ShouldShowIntroVideo(true, &unseen));
    // Having no active profile is allowed here: the call must simply return.
    MarkIntroVideoSeen(nullptr);
}

TEST(FirstScreens, EachLogoPoppingRevealsTheNextDownToTheLoader)
{
    std::vector<std::string> log;
    Opal::GameScreenManager manager(nullptr);
    Manage(manager, log, {"Loader", "Video", "Dovang", "Branding"});
    QueueFirstScreens(manager, {false, true, false, true});
    // The queue is Loader, Video, Branding, Dovang, so three pops from Dovang uncover these in
    // turn.
    for (const char* next : {"Branding", "Video", "Loader"}) {
        ASSERT_TRUE(manager.Pop());
        EXPECT_EQ(std::string(manager.GetCurrentScreenName().c_str()), next);
    }
}

TEST(Reboot, ThePendingScreenRules)
{
    struct Case {
        const char* current;
        const char* pending;
        const char* next;
    };
    // A current screen outside the start-up ones wins, even over an older pending name: Gameplay
    // with Town pending gives Gameplay. On Loader, Dovang, Branding or Video, in any letter case,
    // the pending name is kept, and it may be empty.
    const Case cases[] = {
        {"Town", "", "Town"},
        {"Gameplay", "Town", "Gameplay"},
        {"Loader", "Town", "Town"},
        {"loader", "", ""},
        {"Dovang", "", ""},
        {"BRANDING", "", ""},
        {"Video", "", ""},
        {"MainMenu", "", "MainMenu"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " pending " << c.pending);
        EXPECT_EQ(std::string(PendingScreenAfterReboot(c.current, c.pending).c_str()), c.next);
    }
}

TEST(Reboot, TheLoaderLeavesForThePendingScreenElseTheMenu)
{
    struct Case {
        const char* pending;
        const char* current;
    };
    // "Nowhere" is not registered, so it falls back to MainMenu just as an empty name does.
    for (const Case& c : {Case{"Town", "Town"}, Case{"Nowhere", "MainMenu"}, Case{"", "MainMenu"}}) {
        SCOPED_TRACE(c.pending);
        std::vector<std::string> log;
        Opal::GameScreenManager manager(nullptr);
        Manage(manager, log, {"Loader", "MainMenu", "Town"});
        manager.PushScreen("Loader");
        ReplaceWithPendingOrMenu(manager, c.pending);
        EXPECT_EQ(std::string(manager.GetCurrentScreenName().c_str()), c.current);
        // The new screen takes the Loader's place; a Loader left beneath it would show up in the
        // stack.
        EXPECT_EQ(Stack(manager), c.current);
    }
}
