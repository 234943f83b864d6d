/*
 * Checks the text a start button writes into its label as it is initialised: the profile's level
 * in normal play, or the editor's level in developer mode, with a star if that level's file is on
 * disk. The fixture points process-wide path, profile and settings state at a temporary folder,
 * and its destructor undoes this.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/files/KPathRules.h"
#include "game/controls/ButtonMutate.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/app/OpalAppBase.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/temp/TempFolder.h"

namespace {

class SettingsApp : public Opal::OpalAppBase {
public:
    SettingsApp() { CreateCoreObjects(); }
};

// An application with settings, a profile folder and a game folder whose
// "levels" hold level 7 of the editor set "mine".
class StartButtonTest : public controls_test::GameControlsTest {
protected:
    StartButtonTest()
    {
        std::filesystem::create_directories(game / "levels/mine");
        std::ofstream(game / "levels/mine/0007.lvl") << "x";
        KPathRules::setGameFolder(game.c_str());
        ProfileManager::SetProfileFolderOverride(game / "profiles");
        ProfileManager::SetUserSettings(app.GetSettings());
        app.GetSettings()->SetString("EditorFolder", "mine");
        ForgetOnceReadSwitches();
    }
    ~StartButtonTest() override
    {
        // The profile manager goes first, while its settings and folder are still in place; the
        // settings pointer is then cleared because app is destroyed after this body.
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        KPathRules::setGameFolder("");
        ForgetOnceReadSwitches();
    }
    std::string Shown()
    {
        // A new button per call, since the label is filled during InitAll; the text is copied out
        // before the button is destroyed.
        auto b = Read<StartButton>("<ButtonStart><Label name='n'/></ButtonStart>");
        b->InitAll();
        return static_cast<OpalAnimation::Label*>(b->FindChild("n"))->GetText().c_str();
    }

    TempFolder game{"start"};
    SettingsApp app;
};

}  // namespace

TEST_F(StartButtonTest, TheLabelShowsTheNextLevelOrTheEditorLevelWithAStarWhenItExists)
{
    ProfileManager::SetGameLevel(12);
    EXPECT_EQ(Shown(), "12") << "outside developer mode: the profile's next level";
    app.GetProperties()->SetBoolean("developer", true);
    // Switches read by the first button would otherwise hide the new developer value.
    ForgetOnceReadSwitches();
    app.GetSettings()->SetInteger("EditorLevel", 7);
    EXPECT_EQ(Shown(), "7*");
    app.GetSettings()->SetInteger("EditorLevel", 8);
    EXPECT_EQ(Shown(), "8") << "level 8 is missing";
    auto bare = Read<StartButton>("<ButtonStart/>");
    bare->InitAll();
    EXPECT_EQ(bare->GetChildCount(), 0u) << "without a label nothing happens";
}
