/*
 * Tests the hearts panel: when it is visible, its countdown, the window a click opens, the sign-in
 * that follows and the bounce on a press. Make adds a panel and keeps pointers to its labels in
 * the fixture, so the texts can be read only after it. Two kinds of time are moved separately:
 * AdvanceClock shifts the clock the hearts refill by, while Steps runs the ticks on which the
 * panel refreshes its texts. A clock change alone is therefore not yet visible.
 */
#include "game/panels/PanelHearts.h"

#include <gtest/gtest.h>

#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/panels/PanelsTestSupport.h"

using namespace panels_test;

namespace {

const char* const kHearts =
    "<PanelHearts name='PanelHearts' size='200,60'>"
    "<Label name='heartsCounter'/><Label name='heartsAll' text='Full'/><Label name='heartsTimer'/>"
    "<Sprite name='plusImage'/></PanelHearts>";

class PanelHeartsTest : public PanelsTest {
protected:
    // A further call adds another panel and points the three label members at the new one.
    PanelHearts* Make()
    {
        PanelHearts* panel = AddPanel<PanelHearts>(kHearts);
        counter = dynamic_cast<OpalAnimation::Label*>(panel->FindChild("heartsCounter"));
        all = panel->FindChild("heartsAll");
        timer = dynamic_cast<OpalAnimation::Label*>(panel->FindChild("heartsTimer"));
        return panel;
    }
    // One tick pass per logic step.
    void Ticks(int n) { Steps(n); }

    OpalAnimation::Label* counter = nullptr;
    OpalAnimation::DisplayObject* all = nullptr;
    OpalAnimation::Label* timer = nullptr;
};

TEST_F(PanelHeartsTest, ShownOnlyWhileTheStoreIsActive)
{
    EXPECT_FALSE(Make()->visible);
    profiles.store.SetActive(true);
    // This is a second panel made after the store became active; the test does not expect the
    // first one to appear by itself.
    EXPECT_TRUE(Make()->visible);
}

TEST_F(PanelHeartsTest, CountdownRefreshesOnceASecondUntilTheHeartsAreFull)
{
    profiles.store.SetActive(true);
    // Five hearts are the full number, so losing one leaves 4 and starts a wait of 1800 seconds,
    // shown as 30:00.
    ProfileManager::SetHeartNumber(5);
    ProfileManager::LoseHeart();  // the timer starts now
    Make();
    // The very first tick already refreshes. After it a refresh comes every 100 ticks, which is
    // why the loop below can count 99 and 1 from here.
    Ticks(1);
    EXPECT_STREQ("4", counter->GetText().c_str());
    EXPECT_TRUE(timer->visible);
    EXPECT_FALSE(all->visible);
    EXPECT_STREQ("30:00", timer->GetText().c_str());

    struct Case {
        uint32_t advance;
        const char* text;
    };
    // 1800 - 1735 = 65 s left, then 59.
    const Case cases[] = {{1735, "01:05"}, {6, "00:59"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        profiles.AdvanceClock(c.advance);
        Ticks(99);
        EXPECT_STRNE(c.text, timer->GetText().c_str()) << "only every 100th tick refreshes";
        Ticks(1);
        EXPECT_STREQ(c.text, timer->GetText().c_str());
    }
    // 1735 + 6 + 59 = 1800 seconds have now passed, so the lost heart is back and the "Full" label
    // takes the place of the timer.
    profiles.AdvanceClock(59);
    Ticks(100);
    EXPECT_STREQ("5", counter->GetText().c_str());
    EXPECT_FALSE(timer->visible);
    EXPECT_TRUE(all->visible);
    EXPECT_STREQ("00:59", timer->GetText().c_str()) << "a hidden timer keeps its text";
}

TEST_F(PanelHeartsTest, ClickOpensTheWindowForTheHearts)
{
    profiles.store.SetActive(true);
    for (const char* name : {"WindowHeartsBuy", "WindowHeartsShare", "WindowHeartsShareWithTimer"})
        AddInfoDialog(name, "");
    // One panel serves all the cases, so it has to choose the window from the hearts left at the
    // moment of the click.
    PanelHearts* panel = Make();
    struct Case {
        int lose;
        const char* window;
    };
    // No heart opens the store even while one comes back.
    const Case cases[] = {{0, "WindowHeartsShare"}, {1, "WindowHeartsShareWithTimer"}, {4, "WindowHeartsBuy"}};
    // Losses add up from case to case: none, then one, then four more, which makes five and leaves
    // no heart for the last click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        for (int i = 0; i < c.lose; ++i)
            ProfileManager::LoseHeart();
        panel->OnClick();
        EXPECT_EQ(c.window, OpenWindows());
        // The window must be gone before the next case, or OpenWindows would not name the new one
        // alone.
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child))
                (void)w->Close();
        Steps(2);
        Frame();
    }
}

// Without a signed-in player (always so on the null social back end) any
// closed hearts window leads to the sign-in window on the panel's screen.
Opal::ScreenWidget* g_signInScreen = nullptr;
// The opener lambda captures nothing and reports through these variables, which are reset before
// each click so that a call from the earlier round cannot count.
int g_signIns = 0;

TEST_F(PanelHeartsTest, AClosedHeartsWindowLeadsToTheSignInWindowWhileNobodyIsSignedIn)
{
    profiles.store.SetActive(true);
    AddInfoDialog("WindowHeartsShare", "");
    SocialHelper::SetLoginWindowOpener([](Opal::ScreenWidget* owner) {
        g_signInScreen = owner;
        ++g_signIns;
    });
    PanelHearts* panel = Make();
    // One result that sends something and one that just closes; the sign-in must follow both.
    for (const char* button : {"SendLife", "Close"}) {
        SCOPED_TRACE(button);
        g_signIns = 0;
        g_signInScreen = nullptr;
        panel->OnClick();
        ASSERT_EQ("WindowHeartsShare", OpenWindows());
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child)) {
                w->SetResult(button);
                (void)w->Close();
            }
        // The sign-in call is expected within these steps, exactly once for the closed window.
        Steps(60);
        Frame();
        EXPECT_EQ(1, g_signIns);
        EXPECT_EQ(screen, g_signInScreen);
    }
    // The opener is set through a static call and is not tied to the fixture, so it is taken off
    // again before other tests run.
    SocialHelper::SetLoginWindowOpener(nullptr);
}

TEST_F(PanelHeartsTest, PressBouncesAndAReleaseOutsideOpensNothing)
{
    profiles.store.SetActive(true);
    AddInfoDialog("WindowHeartsShare", "");
    PanelHearts* panel = Make();
    // At (100, 100) and 200 by 60 in size, the panel is hit by a press at (150, 120) and missed by
    // the release at (600, 600).
    panel->SetX(100);
    panel->SetY(100);
    Step();
    manager()->Events().MouseMove(150, 120);
    manager()->Events().MouseDown(150, 120, 1);
    Steps(5);
    // The press shrinks the panel to 0.9 within five steps; after the release it swings back to
    // full size even though no click counts.
    EXPECT_NEAR(0.9f, panel->GetScaleX(), 1e-4f);
    manager()->Events().MouseMove(600, 600);
    manager()->Events().MouseUp(600, 600, 1);
    Steps(40);
    EXPECT_NEAR(1.0f, panel->GetScaleX(), 1e-3f);
    EXPECT_EQ("", OpenWindows());

    // A full click at the same point still works, so the abandoned press has not left the panel
    // blocked.
    Click(150, 120);
    EXPECT_EQ("WindowHeartsShare", OpenWindows());
}

}  // namespace
