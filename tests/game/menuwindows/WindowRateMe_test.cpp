/*
 * Checks when the rating prompt opens, which of its two dialogs it picks, and how an answer ends
 * up in the controller's state values and in the analytics events. The fixture registers both
 * dialogs empty, so answers are sent by button name. A test sets the store state, calls ShowIfDue
 * and lets the world settle before it looks at the open windows.
 */
#include "game/menuwindows/WindowRateMe.h"

#include <gtest/gtest.h>

#include "engine/analytics/KAnalytics.h"
#include "game/rateme/RateMe.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/game/MenuTestWorld.h"

namespace {

class WindowRateMeTest : public testsupport::MenuTestWorld {
protected:
    WindowRateMeTest()
    {
        AddDialogXml("WindowRateMe", "<DialogData size='300,200' modal='false'/>");
        AddDialogXml("WindowRateMe2", "<DialogData size='300,200' modal='false'/>");
    }
    RateMe& Rate() { return *RateMe::GetInstance(); }
};

TEST_F(WindowRateMeTest, TheSecondDialogAsksFromTheFourthPostponementOn)
{
    EXPECT_STREQ("WindowRateMe", WindowRateMe::DialogFor(0));
    EXPECT_STREQ("WindowRateMe", WindowRateMe::DialogFor(3));
    EXPECT_STREQ("WindowRateMe2", WindowRateMe::DialogFor(4));
    profiles.store.SetActive(true);
    // Three postponements are the last count that still gets the first dialog. The press on Later
    // below makes it four, so the next prompt uses the second.
    for (int i = 0; i < 3; ++i)
        Rate().Later();
    WindowRateMe::ShowIfDue(Screen());
    Settle();
    EXPECT_EQ("WindowRateMe", OpenWindows());
    PressButton("WindowRateMe", "Later");
    Settle();
    EXPECT_EQ(4, Rate().GetStateValue("LaterCount"));
    WindowRateMe::ShowIfDue(Screen());
    Settle();
    EXPECT_EQ("WindowRateMe2", OpenWindows());
}

TEST_F(WindowRateMeTest, AnswersReachTheController)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    profiles.store.SetActive(true);
    WindowRateMe::ShowIfDue(Screen());
    Settle();
    // A press outside the dialog puts it off, and closes the window.
    manager()->Events().MouseMove(900, 700);
    manager()->Events().MouseDown(900, 700, 1);
    manager()->Events().MouseUp(900, 700, 1);
    Settle();
    EXPECT_EQ("", OpenWindows());
    EXPECT_EQ(1, Rate().GetStateValue("LaterCount"));

    WindowRateMe::ShowIfDue(Screen());
    Settle();
    PressButton("WindowRateMe", "never");
    Settle();
    EXPECT_EQ(1, Rate().GetStateValue("NeverRate"));
    EXPECT_TRUE(opened_pages.empty());

    // The prompt opens again although NeverRate is already 1; the third WindowRateMe_Open in the
    // list below comes from this call.
    WindowRateMe::ShowIfDue(Screen());
    Settle();
    // Fetched once so that both clicks reach the same dialog, with no settling in between.
    Opal::Dialog* dialog = FindWindow("WindowRateMe")->GetDialog();
    dialog->OnButtonClickedByName("Rate");
    dialog->OnButtonClickedByName("Rate");  // a second click while it closes counts nothing
    Settle();
    EXPECT_EQ(1, Rate().GetStateValue("AppRated"));
    EXPECT_EQ(1u, opened_pages.size());
    // Still the single postponement from the press outside; neither of the later answers adds to
    // it.
    EXPECT_EQ(1, Rate().GetStateValue("LaterCount"));

    std::string events;
    // Joining the names lets one comparison check their number and order. A counted second click
    // on Rate would show up as an extra Rate_OK.
    for (const auto& event : analytics.events)
        events += event.name + ";";
    EXPECT_EQ(
        "WindowRateMe_Open;Rate_Later;WindowRateMe_Close;WindowRateMe_Open;Rate_Never;WindowRateMe_Close;"
        "WindowRateMe_Open;Rate_OK;WindowRateMe_Close;",
        events);
}

TEST_F(WindowRateMeTest, AnInactiveStoreSilencesThePromptForGood)
{
    // The store was never activated in this test, so the call opens nothing and sets NeverRate
    // instead.
    WindowRateMe::ShowIfDue(Screen());
    Settle();
    EXPECT_EQ("", OpenWindows());
    EXPECT_EQ(1, Rate().GetStateValue("NeverRate"));
}

}  // namespace
