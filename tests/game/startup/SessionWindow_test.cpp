#include <gtest/gtest.h>

#include "game/screens/AppSwitches.h"
#include "game/startup/LoaderScreen.h"
#include "game/windows/WindowController.h"
#include "game/windows/WindowMakers.h"
#include "sources/opal/properties/Properties.h"
#include "tests/support/game/MenuTestWorld.h"

namespace {

// The loader opens the session-check window only for touch and tablet
// layouts; the window owns itself and goes when it has no dialog to show.
class SessionWindowTest : public testsupport::MenuTestWorld {
protected:
    void SetUp() override
    {
        made = 0;
        RegisterWindowMaker("WindowSync", [this](Opal::ScreenWidget* owner) {
            ++made;
            return new WindowBase(owner, nullptr);
        });
    }
    void TearDown() override
    {
        // The maker captures this fixture, so it must be gone before the fixture is.
        RegisterWindowMaker("WindowSync", nullptr);
        ForgetOnceReadSwitches();
        MenuTestWorld::TearDown();
    }
    int made = 0;
};

TEST_F(SessionWindowTest, OnlyATabletLayoutOpensTheSyncWindow)
{
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet);
        made = 0;
        // The switches are read once and then remembered, so without this the second round would
        // still see the first round's tablet flag.
        ForgetOnceReadSwitches();
        app->GetProperties()->SetBoolean("tablet_flag", tablet);
        int closed = 0;
        EXPECT_FALSE(OpenSessionWindowOnTablets(Screen(), [&] { ++closed; }))
            << "without its dialog nothing waits for the window";
        EXPECT_EQ(tablet ? 1 : 0, made);
        Settle();
        Frame();
        EXPECT_EQ("", OpenWindows()) << "without its dialog the window goes at once";
        // After a false answer the callback is not called, so the caller has to go on by itself.
        EXPECT_EQ(0, closed);
    }
}

// With its dialog the window shows, and the loader's completion waits for
// its close.
TEST_F(SessionWindowTest, TheLoaderGoesOnWhenTheSyncWindowHasClosed)
{
    AddDialogXml("WindowSync", "<DialogData size='200,100'/>");
    ForgetOnceReadSwitches();
    app->GetProperties()->SetBoolean("tablet_flag", true);
    int closed = 0;
    ASSERT_TRUE(OpenSessionWindowOnTablets(Screen(), [&] { ++closed; }));
    Settle();
    EXPECT_EQ("WindowSync", OpenWindows());
    // Showing the window is not enough; the callback waits for the close.
    EXPECT_EQ(0, closed);
    WindowController* sync = FindWindow("WindowSync");
    ASSERT_NE(nullptr, sync);
    ASSERT_TRUE(sync->Close());
    // Closing takes a number of steps; the loop ends at the first callback and gives up after 200,
    // so a missing callback fails the test instead of hanging it.
    for (int i = 0; i < 200 && closed == 0; ++i)
        Step();
    Frame();
    EXPECT_EQ(1, closed);
    EXPECT_EQ("", OpenWindows());
}

}  // namespace
