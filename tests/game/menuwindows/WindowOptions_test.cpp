#include "game/menuwindows/WindowOptions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/analytics/KAnalytics.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Progressbar.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/sound/SoundManager.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/game/MenuTestWorld.h"

namespace {

const char* const kOptions =
    "<DialogData size='600,400'>"
    "<Slider name='MusicVolume' size='300,20'/><Slider name='SoundVolume' size='300,20'/>"
    "<Checkbox name='FullscreenCheck' size='40,40'/><Label name='LabelVersion'/>"
    "<ProgressBar name='SliderGraphics' size='100,10'/>"
    "<DisplayObject name='label_graphics_quality_name'>"
    "<DisplayObject name='1'/><DisplayObject name='2'/><DisplayObject name='3'/></DisplayObject>"
    "<DisplayObject name='Options' tags='page'/><DisplayObject name='Credits' tags='page'/>"
    "<Button name='en' tags='lang'><DisplayObject name='selected'/><DisplayObject name='deselected'/></Button>"
    "<Button name='de' tags='lang'><DisplayObject name='selected'/><DisplayObject name='deselected'/></Button>"
    "</DialogData>";

class WindowOptionsTest : public testsupport::MenuTestWorld {
protected:
    WindowOptionsTest()
    {
        AddDialogXml("WindowOptions", kOptions);
        AddDialogXml("WindowResetGame", "<DialogData size='300,200'/>");
        AddDialogXml("WindowLanguages",
                     "<DialogData size='300,200'><Button name='fr' tags='lang'/><Button name='en' tags='lang'/>"
                     "<Button name='../../x' tags='lang'/></DialogData>");
        app->GetSettings()->SetString("Language", "en");
    }
    WindowOptions* Open()
    {
        auto* window = new WindowOptions(Screen(), nullptr);
        EXPECT_NE(nullptr, window->Open("WindowOptions"));
        EXPECT_TRUE(window->Show());
        Settle();
        return window;
    }
    OpalAnimation::DisplayObject* Part(const char* path)
    {
        return library()->GetDisplayObject("WindowOptions")->FindChild(path);
    }
    Opal::MusicManager* Music() { return app->GetMusicManager(); }
};

TEST_F(WindowOptionsTest, TheDialogShowsTheCurrentSettings)
{
    Music()->SetMasterVolume(0.81f);
    SetRenderToTextureEnabled(true);
    SetBlurEnabled(false);
    Open();
    EXPECT_NEAR(0.9f, dynamic_cast<Opal::Slider*>(Part("MusicVolume"))->GetValue(), 1e-5f);
    EXPECT_STREQ(app->GetVersion().c_str(),
                 dynamic_cast<OpalAnimation::Label*>(Part("LabelVersion"))->GetText().c_str());
    EXPECT_FLOAT_EQ(0.5f, dynamic_cast<OpalAnimation::Progressbar*>(Part("SliderGraphics"))->GetProgress());
    EXPECT_FALSE(Part("label_graphics_quality_name/1")->visible);
    EXPECT_TRUE(Part("label_graphics_quality_name/2")->visible);
    EXPECT_TRUE(Part("Options")->visible);
    EXPECT_FALSE(Part("Credits")->visible);
    EXPECT_TRUE(Part("en/selected")->visible);
    EXPECT_FALSE(Part("en/deselected")->visible);
    EXPECT_TRUE(Part("de/deselected")->visible);
}

TEST_F(WindowOptionsTest, MusicSliderSetsTheSquaredVolumeAndClosingSavesIt)
{
    Open();
    dynamic_cast<Opal::Slider*>(Part("MusicVolume"))->SetValue(0.5f, true);
    EXPECT_FLOAT_EQ(0.25f, Music()->GetMasterVolume());
    PressButton("WindowOptions", "Close");
    Settle();
    EXPECT_EQ("", OpenWindows());
    Opal::Properties saved;
    Opal::PropertiesParser parser(&saved);
    ASSERT_TRUE(parser.ParsePropertiesFile(userData.Path("settings.xml").c_str()));
    EXPECT_EQ(25, saved.GetIntegerOr("MusicVolume", -1));
    // The dialog's controls no longer report to the closed window.
    EXPECT_EQ(nullptr, dynamic_cast<Opal::Slider*>(Part("MusicVolume"))->GetListener());
}

TEST_F(WindowOptionsTest, ShowingChangesAndClosingAreLogged)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    app->GetSettings()->SetBoolean("PerfTestRTT", true);
    app->GetSettings()->SetBoolean("PerfTestBlur", false);
    WindowOptions* window = Open();
    dynamic_cast<Opal::Slider*>(Part("MusicVolume"))->SetValue(0.5f, true);
    dynamic_cast<Opal::Slider*>(Part("SoundVolume"))->SetValue(0.1f, true);
    window->OnDialogButton("WindowOptions", "Graphics3");
    window->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(Part("de")));
    PressButton("WindowOptions", "Close");
    Settle();
    std::string events;
    for (const auto& event : analytics.events) {
        events += event.name;
        for (const auto& [key, value] : event.params)
            if (key == KString("data") || key == KString("Language"))
                events += std::string(" ") + key.c_str() + "=" + value.c_str();
        events += ";";
    }
    EXPECT_EQ(
        "WindowOptions_Open;Volume_Music data=s:250;Volume_Sound data=s:10;Game_Graphics3;"
        "Game_Language Language=s:de;WindowOptions_Close;",
        events);
}

TEST_F(WindowOptionsTest, GraphicsButtonsInAnyCaseRebootOnlyForAnotherLevel)
{
    struct Case {
        bool rtt;
        bool blur;
        const char* button;
        int reboots;
        bool rttAfter;
        bool blurAfter;
    };
    const Case cases[] = {
        {true, false, "graphics3", 1, true, true},
        {true, true, "GRAPHICS1", 1, false, false},
        {true, true, "Graphics3", 0, true, true},
        // Blur without render targets is level 1: choosing 1 changes nothing.
        {false, true, "Graphics1", 0, false, true},
        {false, false, "Graphics2", 1, true, false},
    };
    WindowOptions* window = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        app->GetSettings()->SetBoolean("PerfTestRTT", c.rtt);
        app->GetSettings()->SetBoolean("PerfTestBlur", c.blur);
        app->reboots = 0;
        window->OnDialogButton("WindowOptions", c.button);
        EXPECT_EQ(c.reboots, app->reboots);
        EXPECT_EQ(c.rttAfter, app->GetSettings()->GetBoolean("PerfTestRTT", !c.rttAfter));
        EXPECT_EQ(c.blurAfter, app->GetSettings()->GetBoolean("PerfTestBlur", !c.blurAfter));
        EXPECT_EQ("WindowOptions", OpenWindows());
    }
}

TEST_F(WindowOptionsTest, LanguagesWindowChangesTheLanguageOnlyForAnotherLanguageId)
{
    WindowOptions* window = Open();
    struct Case {
        const char* chosen;
        const char* language;
        int reboots;
    };
    const Case cases[] = {{"en", "en", 0}, {"Close", "en", 0}, {"../../x", "en", 0}, {"fr", "fr", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        app->reboots = 0;
        window->OnDialogButton("WindowOptions", "Languages");
        Settle();
        EXPECT_TRUE(window->IsFaded());
        EXPECT_EQ("WindowOptions,WindowLanguages", OpenWindows());
        window->OnDialogButton("WindowOptions", "ResetGame");
        EXPECT_EQ("WindowOptions,WindowLanguages", OpenWindows()) << "a faded window's buttons are dead";
        WindowController* languages = FindWindow("WindowLanguages");
        languages->SetResult(c.chosen);
        (void)languages->Close();
        Settle();
        EXPECT_FALSE(window->IsFaded());
        EXPECT_STREQ(c.language, GetLanguage().c_str());
        EXPECT_EQ(c.reboots, app->reboots);
    }
    // A language button of the options dialog itself.
    app->reboots = 0;
    window->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(Part("de")));
    EXPECT_STREQ("de", GetLanguage().c_str());
    EXPECT_EQ(1, app->reboots);
    window->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(Part("de")));
    EXPECT_EQ(1, app->reboots);
}

TEST_F(WindowOptionsTest, ResetNeedsConfirmationAndKeepsTheProfileAside)
{
    ProfileManager::SetGameLevel(12);
    ProfileManager::SetCoins(500);
    WindowOptions* window = Open();
    for (const char* answer : {"Close", "", "ResetGame"}) {
        SCOPED_TRACE(answer);
        window->OnDialogButton("WindowOptions", "ResetGame");
        Settle();
        WindowController* confirm = FindWindow("WindowResetGame");
        ASSERT_NE(nullptr, confirm);
        confirm->SetResult(answer);
        (void)confirm->Close();
        Settle();
        EXPECT_EQ(12, ProfileManager::GetGameLevel()) << "no reset without the confirmation";
    }
    window->OnDialogButton("WindowOptions", "ResetGame");
    Settle();
    FindWindow("WindowResetGame")->SetResult("resetgameconfirmed");
    (void)FindWindow("WindowResetGame")->Close();
    Settle();
    EXPECT_EQ(1, ProfileManager::GetGameLevel());
    EXPECT_EQ(0, ProfileManager::GetCoins());

    // The profile as it was before the new game lies beside its slot file.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(profiles.folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("slot0.profile.reset-", 0) != 0)
            continue;
        ++copies;
        Profile kept;
        ASSERT_TRUE(kept.Load(entry.path().string().c_str()));
        EXPECT_EQ(12, kept.GetInt("gameLevel", 0));
        EXPECT_EQ(500, kept.GetInt("coins", 0));
    }
    EXPECT_EQ(1, copies);
}

TEST_F(WindowOptionsTest, RateButtonRatesAndOpensThePage)
{
    WindowOptions* window = Open();
    window->OnDialogButton("WindowOptions", "RateMe");
    EXPECT_EQ(1, RateMe::GetInstance()->GetStateValue("AppRated"));
    ASSERT_EQ(1u, opened_pages.size());
    EXPECT_EQ(0u, opened_pages[0].rfind("http", 0));
    EXPECT_EQ("WindowOptions", OpenWindows());
}

// The social button opens the login window on the options' screen through the
// opener the social windows install.
Opal::ScreenWidget* g_loginScreen = nullptr;
int g_loginOpens = 0;

TEST_F(WindowOptionsTest, TheSocialButtonOpensTheLoginWindowOnItsScreen)
{
    WindowOptions* window = Open();
    g_loginScreen = nullptr;
    g_loginOpens = 0;
    SocialHelper::SetLoginWindowOpener([](Opal::ScreenWidget* owner) {
        g_loginScreen = owner;
        ++g_loginOpens;
    });
    window->OnDialogButton("WindowOptions", "Facebook");
    SocialHelper::SetLoginWindowOpener(nullptr);
    EXPECT_EQ(1, g_loginOpens);
    EXPECT_EQ(Screen(), g_loginScreen);
}

}  // namespace
