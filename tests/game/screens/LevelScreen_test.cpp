// Handing the gameplay screen its level: the level Play starts, and the
// changes to the screen that hand it.

#include "game/screens/LevelScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "game/profile/ProfileManager.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tests/game/profile/ProfileManagerFixture.h"
#include "tests/game/screens/ScreenSupport.h"

namespace {

// Changes are immediate: no transition widgets.
class PlainScreen : public Opal::GameScreen {
public:
    std::unique_ptr<Transitions::TransitionWidget> GetEnterTransition(const KString&) override { return nullptr; }
    std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString&) override { return nullptr; }
};

// Keeps what it was handed and the level it held when entered.
class RecordingLevelScreen : public PlainScreen, public LevelScreen {
public:
    void SetLevelNumber(int level) override { handed = level; }
    void OnInit() override { entered = handed; }
    int handed = 0;
    int entered = 0;
};

class LevelScreenTest : public profile_test::ProfileManagerTest {
protected:
    void SetUp() override
    {
        ProfileManagerTest::SetUp();
        ProfileManager::SetGameLevel(12);
        app.settings().SetInteger("EditorLevel", 7);
        auto owned = std::make_unique<RecordingLevelScreen>();
        level = owned.get();
        (void)screens.ManageGameScreen("Gameplay", std::move(owned), false);
        (void)screens.ManageGameScreen("MainMenu", std::make_unique<PlainScreen>(), false);
        (void)screens.PushScreen("MainMenu");
    }

    screens_test::TestApp app;
    Opal::GameScreenManager screens{nullptr};
    RecordingLevelScreen* level = nullptr;
};

}  // namespace

TEST_F(LevelScreenTest, PlayStartsTheProfilesNextLevelOrInDeveloperModeTheEditorsLevel)
{
    EXPECT_EQ(LevelToPlay(), 12);
    app.properties().SetBoolean("developer", true);
    ForgetOnceReadSwitches();
    EXPECT_EQ(LevelToPlay(), 7);
    app.settings().RemoveInteger("EditorLevel");
    EXPECT_EQ(LevelToPlay(), 1) << "the editor's level defaults to 1";
    for (const int unsaved : {0, -3}) {
        app.settings().SetInteger("EditorLevel", unsaved);
        EXPECT_EQ(LevelToPlay(), 1) << "the editor left " << unsaved << ": no level of its own to play";
    }
}

TEST_F(LevelScreenTest, TheLevelIsHandedBeforeTheScreenIsEntered)
{
    ASSERT_TRUE(ReplaceWithLevel(screens, 5));
    EXPECT_EQ(screens.GetCurrentScreenName(), KString("Gameplay"));
    EXPECT_EQ(level->entered, 5);

    // Without a level screen nothing is handed and nothing changes.
    Opal::GameScreenManager plain(nullptr);
    (void)plain.ManageGameScreen("Gameplay", std::make_unique<PlainScreen>(), false);
    (void)plain.ManageGameScreen("MainMenu", std::make_unique<PlainScreen>(), false);
    (void)plain.PushScreen("MainMenu");
    EXPECT_FALSE(ReplaceWithLevel(plain, 5));
    EXPECT_EQ(plain.GetCurrentScreenName(), KString("MainMenu"));
}

// A screen entered by name (after a reboot, a developer's start screen):
// the level screen plays what Play would start; others are only entered.
TEST_F(LevelScreenTest, EnteredByNameTheLevelScreenIsHandedTheLevelPlayStarts)
{
    ASSERT_TRUE(ReplaceWithScreenNamed(screens, "gameplay"));
    EXPECT_EQ(level->entered, 12);
    level->handed = 0;
    ASSERT_TRUE(ReplaceWithScreenNamed(screens, "MainMenu"));
    EXPECT_EQ(level->handed, 0);
    EXPECT_FALSE(ReplaceWithScreenNamed(screens, "Nowhere"));
    EXPECT_EQ(screens.GetCurrentScreenName(), KString("MainMenu"));
}

// Both changes are caught on a thread other than the one running the frame's
// update.
TEST_F(LevelScreenTest, AChangeFromAnotherThreadWhileAFrameRunsIsCaught)
{
#if !defined(VELTRA_ASSERTS)
    GTEST_SKIP() << "checks are compiled out of this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const rule = "ASSERTION FAILED: screens change to the level screen on the update thread only";
    EXPECT_DEATH(
        {
            const Opal::UpdateFrameScope frame;
            std::thread([this] { (void)ReplaceWithLevel(screens, 5); }).join();
        },
        rule);
    EXPECT_DEATH(
        {
            const Opal::UpdateFrameScope frame;
            std::thread([this] { (void)ReplaceWithScreenNamed(screens, "Gameplay"); }).join();
        },
        rule);
    EXPECT_EQ(screens.GetCurrentScreenName(), KString("MainMenu"));
#endif
}
