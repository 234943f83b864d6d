// The shipped gameplay layout's cheat-key buttons: with cheat keys on, the
// screen shows a "Bonus" button that sets every bonus tool to 1 and a
// "Coins" button that adds 1,000 coins, each pressed where it is shown;
// without cheat keys neither is there. The buttons come from the shipped
// layout into the gameplay scene (ShippedGameplayLayout.h).

#include <gtest/gtest.h>

#include "game/bonusbutton/BonusButton.h"
#include "game/bonuses/BonusNames.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "tests/support/game/GameplayScene.h"
#include "tests/support/game/ShippedGameplayLayout.h"

namespace {

class GameplayCheatButtons : public testing::Test {
protected:
    void TearDown() override
    {
        scene.app->GetProperties()->SetString("cheat_keys", "false");
        ForgetOnceReadSwitches();
    }

    // Enters a level with the shipped layout's debug objects, cheat keys on
    // or off.
    void Enter(bool cheatKeys)
    {
        ASSERT_TRUE(scene.HasProfile());
        ASSERT_TRUE(testsupport::UseShippedGameplayLayout(scene));
        ASSERT_TRUE(scene.WriteLevel(1, {}));
        scene.app->GetProperties()->SetString("cheat_keys", cheatKeys ? "true" : "false");
        ForgetOnceReadSwitches();
        ASSERT_TRUE(scene.Enter(1));
        scene.Steps(2);
    }

    Opal::ButtonWidget* Button(const char* name)
    {
        return dynamic_cast<Opal::ButtonWidget*>(scene.screen->FindChild(name));
    }

    // A press and release of the pointer in the middle of the button, as a
    // player's click reaches it.
    void Click(Opal::ButtonWidget& button)
    {
        const Opal::PointF at = button.GetPosition(true);
        const int x = int(at.x + button.GetWidth() * 0.5f);
        const int y = int(at.y + button.GetHeight() * 0.5f);
        auto& events = scene.app->GetWidgetManager()->Events();
        events.MouseMove(x, y);
        events.MouseDown(x, y, 1);
        events.MouseUp(x, y, 1);
        scene.Steps(2);
    }

    testsupport::GameplayScene scene;
};

}  // namespace

TEST_F(GameplayCheatButtons, WithCheatKeysBonusSetsEveryToolToOneAndCoinsAddsAThousand)
{
    ProfileManager::SetCoins(250);
    ProfileManager::SetInt(BonusName::Hammer, 0);
    ProfileManager::SetInt(BonusName::Bomb1, 7);
    Enter(true);
    for (const char* name : {"Bonus", "Coins"}) {
        SCOPED_TRACE(name);
        Opal::ButtonWidget* button = Button(name);
        ASSERT_NE(button, nullptr) << "the layout holds the button";
        EXPECT_TRUE(button->IsVisibleInTree());
        EXPECT_GT(button->GetWidth(), 0.0f);
        EXPECT_GT(button->GetHeight(), 0.0f);
    }

    Click(*Button("Bonus"));
    for (const char* bonus : {BonusName::Hammer, BonusName::Bomb1}) {
        SCOPED_TRACE(bonus);
        EXPECT_EQ(ProfileManager::GetBonusCount(bonus), 1);
        auto* shown = dynamic_cast<BonusButton*>(scene.screen->FindChild(std::string("BonusPanel/") + bonus));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetCount(), 1) << "the panel shows it";
    }
    EXPECT_EQ(ProfileManager::GetCoins(), 250) << "the bonus button gives no coins";

    Click(*Button("Coins"));
    EXPECT_EQ(ProfileManager::GetCoins(), 1250);
    Click(*Button("Coins"));
    EXPECT_EQ(ProfileManager::GetCoins(), 2250);
}

TEST_F(GameplayCheatButtons, WithoutCheatKeysNeitherButtonIsThere)
{
    Enter(false);
    EXPECT_EQ(Button("Bonus"), nullptr);
    EXPECT_EQ(Button("Coins"), nullptr);
}
