/*
 * Takes one screen from idle through preparing to prepared, under a manager that has no display
 * host, then pushes it and takes it out of the manager again. The screen subclass only counts its
 * prepare calls and never reports back by itself, so the test alone decides when preparing ends.
 */
#include "sources/opal/screens/GameScreen.h"

#include <gtest/gtest.h>

#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/screens/GameScreenManager.h"

using namespace Opal;

namespace {

// A plain screen (no display object) that prepares until told.
class SlowScreen : public GameScreen {
public:
    void PrepareToEnter(GameScreenManager*) override { ++prepares; }
    int prepares = 0;
};

}  // namespace

TEST(GameScreen, PreparesOnceInItsLifeAndReportsOnlyFromPreparing)
{
    OpalAppBase app;
    GameScreenManager manager(nullptr);
    auto owned = std::make_unique<SlowScreen>();
    // The manager takes over the unique_ptr, so this raw pointer is how the test reaches the
    // screen afterwards.
    SlowScreen* screen = owned.get();
    ASSERT_TRUE(manager.ManageGameScreen("slow", std::move(owned), false));
    EXPECT_EQ(screen->GetManager(), &manager);
    EXPECT_EQ(screen->GetPrepareState(), kScreenIdle);

    screen->NotifyPrepared(&manager);  // not preparing: nothing
    EXPECT_EQ(screen->GetPrepareState(), kScreenIdle);
    screen->BeginPrepare(&manager);
    EXPECT_EQ(screen->GetPrepareState(), kScreenPreparing);
    screen->BeginPrepare(&manager);  // already preparing: nothing
    EXPECT_EQ(screen->prepares, 1);
    // A null manager is enough here: the report still moves the state from preparing to prepared.
    screen->NotifyPrepared(nullptr);
    EXPECT_EQ(screen->GetPrepareState(), kScreenPrepared);
    screen->BeginPrepare(&manager);  // prepared: reported at once, never again prepared
    EXPECT_EQ(screen->prepares, 1);

    EXPECT_FALSE(screen->ReplaceWith("nobody"));
    EXPECT_TRUE(manager.PushScreen("slow"));
    EXPECT_EQ(screen->GetCurrentScreenName(), KString("slow"));
    EXPECT_FALSE(screen->IsInTransition());  // no host: changes are immediate
    screen->UnmanageScreen(screen);
    EXPECT_EQ(manager.FindScreen("slow"), nullptr);
}
