/*
 * Drives the options window through two fixtures, one with a small hand-written dialog and one
 * with the dialog cut out of the shipped main menu layout. Tests prepare settings, volumes or a
 * profile, open the window and let it settle, then act through controls, button names or queued
 * window events. Results are read back from the settings, the sound managers, the list of open
 * windows, the recorded analytics or files on disk. Sub-windows hand their answer back through a
 * result set before they close, and level or language changes show up in the application's reboot
 * counter.
 */
#include "game/menuwindows/WindowOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "engine/analytics/KAnalytics.h"
#include "engine/files/KPathRules.h"
#include "engine/window/KWindowEvent.h"
#include "game/controls/DragControls.h"
#include "game/controls/DropList.h"
#include "game/controls/LabelEffect.h"
#include "game/controls/MutatorObject.h"
#include "game/controls/OverlayLayers.h"
#include "game/controls/ScrollPanel.h"
#include "game/controls/SimpleObjects.h"
#include "game/controls/SliderOnButton.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/windows/BlurVFX.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Progressbar.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/sound/SoundManager.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/game/MenuTestWorld.h"
#include "tests/support/social/ScriptedSocialBackend.h"

namespace {

// The smallest dialog that still has the controls these tests look up by name. The window finds
// pages and language buttons by the tags "page" and "lang", so a new page or language here needs
// its tag as well.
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
        // The button named like a path stands for a language id that must be turned down even
        // though it carries the "lang" tag.
        AddDialogXml("WindowLanguages",
                     "<DialogData size='300,200'><Button name='fr' tags='lang'/><Button name='en' tags='lang'/>"
                     "<Button name='../../x' tags='lang'/></DialogData>");
        // Fixes the current language before a window opens, so that "en" is the choice that
        // changes nothing.
        app->GetSettings()->SetString("Language", "en");
    }
    // Settling lets the show finish before a test acts on the window. The checks are EXPECT
    // because ASSERT needs a function that returns void, so a failed open is reported but the
    // pointer still comes back.
    WindowOptions* Open()
    {
        auto* window = new WindowOptions(Screen(), nullptr);
        EXPECT_NE(nullptr, window->Open("WindowOptions"));
        EXPECT_TRUE(window->Show());
        Settle();
        return window;
    }
    // Looks in the library's dialog instead of asking the window, so parts can still be reached
    // after the window has closed. The listener check after closing depends on this.
    OpalAnimation::DisplayObject* Part(const char* path)
    {
        return library()->GetDisplayObject("WindowOptions")->FindChild(path);
    }
    Opal::MusicManager* Music() { return app->GetMusicManager(); }
};

TEST_F(WindowOptionsTest, TheDialogShowsTheCurrentSettings)
{
    // The volume is the square of the slider position, so 0.81 must show as 0.9. It is set before
    // opening because the dialog takes its values over when it is shown.
    Music()->SetMasterVolume(0.81f);
    SetRenderToTextureEnabled(true);
    SetBlurEnabled(false);
    Open();
    EXPECT_NEAR(0.9f, dynamic_cast<Opal::Slider*>(Part("MusicVolume"))->GetValue(), 1e-5f);
    EXPECT_STREQ(app->GetVersion().c_str(),
                 dynamic_cast<OpalAnimation::Label*>(Part("LabelVersion"))->GetText().c_str());
    // Render targets without blur are level 2 of 3, which puts the bar at its middle, 0.5, and
    // shows only the name labelled 2.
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
    // The slider passes its move on to the window, which squares it: 0.5 * 0.5 = 0.25. The manager
    // is read at once, without a step in between, so the volume must follow the slider directly.
    EXPECT_FLOAT_EQ(0.25f, Music()->GetMasterVolume());
    PressButton("WindowOptions", "Close");
    Settle();
    EXPECT_EQ("", OpenWindows());
    // The file is parsed into fresh properties, so the value must really have been written on
    // closing and not merely be held in memory. It is stored as a whole percentage, 0.25 as 25,
    // and the fallback of -1 makes a missing entry fail.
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
    // Render targets on and blur off make level 2, so pressing Graphics3 below is a real change of
    // level.
    app->GetSettings()->SetBoolean("PerfTestRTT", true);
    app->GetSettings()->SetBoolean("PerfTestBlur", false);
    WindowOptions* window = Open();
    dynamic_cast<Opal::Slider*>(Part("MusicVolume"))->SetValue(0.5f, true);
    // The logged number is the volume in thousandths, not the slider position: 0.1 squared is
    // 0.01, logged as 10, while the music slider's 0.5 gives 250.
    dynamic_cast<Opal::Slider*>(Part("SoundVolume"))->SetValue(0.1f, true);
    window->OnDialogButton("WindowOptions", "Graphics3");
    window->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(Part("de")));
    PressButton("WindowOptions", "Close");
    Settle();
    // Events are joined into one string so that their order is checked too. Only the "data" and
    // "Language" parameters are kept, which leaves the others free to change without breaking the
    // test.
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
    // The first row starts at level 2 and asks for 3, so blur is switched on and one reboot
    // follows. The third asks for the level it already has and must leave both settings and the
    // counter alone.
    const Case cases[] = {
        {true, false, "graphics3", 1, true, true},
        {true, true, "GRAPHICS1", 1, false, false},
        {true, true, "Graphics3", 0, true, true},
        // Blur without render targets is level 1: choosing 1 changes nothing.
        {false, true, "Graphics1", 0, false, true},
        {false, false, "Graphics2", 1, true, false},
    };
    // One window serves all rows while the settings are rewritten under it, so the current level
    // has to be worked out from the settings at each press and not remembered from when the window
    // opened.
    WindowOptions* window = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        app->GetSettings()->SetBoolean("PerfTestRTT", c.rtt);
        app->GetSettings()->SetBoolean("PerfTestBlur", c.blur);
        app->reboots = 0;
        window->OnDialogButton("WindowOptions", c.button);
        EXPECT_EQ(c.reboots, app->reboots);
        // The fallback is the opposite of the expected value, so a setting that is missing cannot
        // pass as the right one.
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
    // The accepted language comes last because it changes what counts as the current one; the
    // refused choices before it all expect "en" to stay.
    const Case cases[] = {{"en", "en", 0}, {"Close", "en", 0}, {"../../x", "en", 0}, {"fr", "fr", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        app->reboots = 0;
        window->OnDialogButton("WindowOptions", "Languages");
        Settle();
        EXPECT_TRUE(window->IsFaded());
        EXPECT_EQ("WindowOptions,WindowLanguages", OpenWindows());
        // The fixture does provide a WindowResetGame dialog, so if it stays closed here that is
        // due to the fade and not to a dialog that could not be found.
        window->OnDialogButton("WindowOptions", "ResetGame");
        EXPECT_EQ("WindowOptions,WindowLanguages", OpenWindows()) << "a faded window's buttons are dead";
        WindowController* languages = FindWindow("WindowLanguages");
        // The answer has to be in place before closing, because the options window acts on it when
        // the sub-window goes.
        languages->SetResult(c.chosen);
        (void)languages->Close();
        // The fade is lifted and the answer handled only once the closing has run its course, so
        // the checks wait for it.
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
    // The first press made "de" the current language, so the same button is no change any more and
    // the counter stays at 1.
    window->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(Part("de")));
    EXPECT_EQ(1, app->reboots);
}

TEST_F(WindowOptionsTest, ResetNeedsConfirmationAndKeepsTheProfileAside)
{
    // A new game has level 1 and no coins, so 12 and 500 make it plain whether a reset took place.
    ProfileManager::SetGameLevel(12);
    ProfileManager::SetCoins(500);
    WindowOptions* window = Open();
    // Closing the window, an empty result and the name of the button that opened it must all count
    // as a refusal. Each round opens a new confirmation window, since the previous one is gone.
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
    // The confirming answer is given in lower case and must still be accepted.
    FindWindow("WindowResetGame")->SetResult("resetgameconfirmed");
    (void)FindWindow("WindowResetGame")->Close();
    Settle();
    EXPECT_EQ(1, ProfileManager::GetGameLevel());
    EXPECT_EQ(0, ProfileManager::GetCoins());

    // The profile as it was before the new game lies beside its slot file.
    int copies = 0;
    // The end of the copy's name is not fixed, so the folder is searched for the part that is.
    // Finding exactly one copy also shows that the three refusals above left none behind.
    for (const auto& entry : std::filesystem::directory_iterator(profiles.folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("slot0.profile.reset-", 0) != 0)
            continue;
        ++copies;
        // The copy is loaded as a profile of its own, which proves it can be read back and is not
        // just a file with the right name. The fallbacks of 0 differ from the expected 12 and 500,
        // so missing values fail.
        Profile kept;
        ASSERT_TRUE(kept.Load(entry.path().string().c_str()));
        EXPECT_EQ(12, kept.GetInt("gameLevel", 0));
        EXPECT_EQ(500, kept.GetInt("coins", 0));
    }
    EXPECT_EQ(1, copies);
}

TEST_F(WindowOptionsTest, TheScreenStaysBlurredUnderTheOptionsWhileASubWindowComesAndGoes)
{
    // The shipped blur lists and a "BlurShader" of no size (it never sets
    // up; its switch is what the windows turn).
    KPathRules::setGameFolder(VELTRA_SOURCE_DIR "/content");
    ASSERT_TRUE(library()->OpenRepository(VELTRA_SOURCE_DIR "/content/screens/windows/blur.xml"));
    KPathRules::setGameFolder("");
    // The blur starts switched off, so finding it on after the options window has opened shows
    // that the window turned it on.
    auto* blur = new BlurVFX();
    blur->SetName("BlurShader");
    blur->SetDisabled(true);
    Screen()->AddChild(blur, true);
    // Half a second, longer than every list: whether the blur went off at
    // any step, and whether a list ran on it after the first.
    bool everOff = false;
    bool played = false;
    // Looks after every step and not just at the end, since a blur that goes off and comes back
    // would otherwise pass unnoticed. The flags are cleared on each call, so they describe only
    // the stretch since the last action.
    auto watch = [&] {
        everOff = played = false;
        for (int i = 0; i < 50; ++i) {
            Step();
            everOff = everOff || blur->IsDisabled();
            played = played || blur->HasMutators();
        }
        Frame();
    };
    WindowOptions* window = Open();
    watch();
    ASSERT_FALSE(blur->IsDisabled());

    // The button name goes to the options window and the dialog name is what it opens; both
    // dialogs come from the fixture.
    const std::pair<const char*, const char*> subWindows[] = {{"ResetGame", "WindowResetGame"},
                                                              {"Languages", "WindowLanguages"}};
    for (const auto& [button, dialog] : subWindows) {
        SCOPED_TRACE(dialog);
        window->OnDialogButton("WindowOptions", button);
        watch();
        EXPECT_FALSE(everOff);
        EXPECT_FALSE(played) << "the blur already on is not faded in again";
        // No result is set before closing, so neither a reset nor a change of language gets in the
        // way of the blur checks.
        WindowController* sub = FindWindow(dialog);
        ASSERT_NE(nullptr, sub);
        (void)sub->Close();
        watch();
        EXPECT_FALSE(window->IsFaded());
        EXPECT_FALSE(everOff) << "the options window is still open";
        EXPECT_FALSE(played) << "the blur already on is not faded in again";
    }
    // Only the final state is checked here: the blur may fade on the way out but has to be off
    // once no window is left.
    PressButton("WindowOptions", "Close");
    watch();
    EXPECT_EQ("", OpenWindows());
    EXPECT_TRUE(blur->IsDisabled()) << "the last window closed";
}

TEST_F(WindowOptionsTest, RateButtonRatesAndOpensThePage)
{
    WindowOptions* window = Open();
    window->OnDialogButton("WindowOptions", "RateMe");
    EXPECT_EQ(1, RateMe::GetInstance()->GetStateValue("AppRated"));
    // Stops the test when no page was opened, because the next line reads the first entry.
    ASSERT_EQ(1u, opened_pages.size());
    // A search from position 0 can match only at the very start, so this asks for an address that
    // begins with "http" and leaves the rest open.
    EXPECT_EQ(0u, opened_pages[0].rfind("http", 0));
    EXPECT_EQ("WindowOptions", OpenWindows());
}

// The social button opens the login window on the options' screen through the
// opener the social windows install.
Opal::ScreenWidget* g_loginScreen = nullptr;
// The openers below capture nothing and report through these two variables. They outlive a single
// test, so each test resets what it checks before pressing the button.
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
    // The opener is shared by the whole program, so it is taken out again and does not reach into
    // the next test.
    SocialHelper::SetLoginWindowOpener(nullptr);
    EXPECT_EQ(1, g_loginOpens);
    EXPECT_EQ(Screen(), g_loginScreen);
}

// The social button disconnects a connected player and otherwise starts the
// login; each is logged as what the player asked for.
TEST_F(WindowOptionsTest, TheSocialButtonConnectsOrDisconnectsAndLogsWhich)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    testsupport::ScriptedSocialBackend backend;
    // Declared after the backend and therefore destroyed before it, so the installed reference
    // never outlives its object. The helper is created after this line and destroyed before the
    // scope ends, which keeps its whole life inside that of the backend.
    testsupport::ScopedSocialBackend installed{backend};
    SocialHelper::Create();
    SocialHelper::SetLoginWindowOpener([](Opal::ScreenWidget*) { ++g_loginOpens; });
    g_loginOpens = 0;
    WindowOptions* window = Open();
    // Builds the list anew from everything recorded so far, so a later call includes the earlier
    // names. The filter on the prefix keeps the window's own opening event out.
    auto socialEvents = [&] {
        std::string names;
        for (const auto& event : analytics.events)
            if (event.name.rfind("Facebook", 0) == 0)
                names += event.name + ";";
        return names;
    };
    window->OnDialogButton("WindowOptions", "Facebook");
    EXPECT_EQ(1, g_loginOpens);
    EXPECT_EQ(0, backend.logoutRequests);
    EXPECT_EQ("Facebook_Connect;", socialEvents());

    // The login is played as the backend would report it, the account first and the authentication
    // after it. Only then does the same button mean disconnecting.
    SocialHelper::Get()->OnFacebookState("FB_LOGGED_IN");
    SocialHelper::Get()->OnFirebaseState("FIR_AUTHENTICATED");
    ASSERT_TRUE(SocialHelper::IsLoggedIn());
    window->OnDialogButton("WindowOptions", "Facebook");
    // The opener was not called a second time; the press became a logout request to the backend
    // instead.
    EXPECT_EQ(1, g_loginOpens);
    EXPECT_EQ(1, backend.logoutRequests);
    EXPECT_EQ("Facebook_Connect;Facebook_Disconnect;", socialEvents());
    SocialHelper::SetLoginWindowOpener(nullptr);
    SocialHelper::Destroy();
}

}  // namespace

// The options window as the game ships it (the main menu's layout): the
// volume buttons pop their sliders open and set the volumes, the tabs switch
// pages, the language list folds out the languages and a choice sets the
// "Language" setting, and the scrolling list's controls report to the window.
class ShippedOptionsWindowTest : public testsupport::MenuTestWorld {
protected:
    ShippedOptionsWindowTest()
    {
        // The dialog is taken from the real layout file, so renaming or retyping a control there
        // shows up in these tests.
        std::ifstream in(std::filesystem::path(VELTRA_SOURCE_DIR) / "content/screens/mainmenu/layout.xml");
        std::stringstream text;
        text << in.rdbuf();
        const std::string layout = text.str();
        const std::size_t begin = layout.find("<DialogData export=\"WindowOptions\"");
        // Takes the first closing tag after the start, which is right as long as the dialog has no
        // other DialogData inside it.
        const std::size_t end = layout.find("</DialogData>", begin);
        EXPECT_NE(begin, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        // The 13 is the length of the closing tag, which has to be part of the cut: a start at 100
        // and a closing tag at 400 give 313 characters.
        AddDialogXml("WindowOptions", layout.substr(begin, end + 13 - begin));
        app->GetSettings()->SetString("Language", "en");
    }
    // Each test ends as the player does: the windows it left open are closed.
    void TearDown() override
    {
        // Each window is looked up by name because a test may have closed it already. It settles
        // after each close, so the windows are gone before the base class takes down the world
        // they live in.
        if (app)
            for (const char* name : {"WindowOptions", "WindowLanguages"})
                if (WindowController* window = FindWindow(name)) {
                    (void)window->Close();
                    Settle();
                }
        testsupport::MenuTestWorld::TearDown();
    }
    WindowOptions* Open()
    {
        auto* window = new WindowOptions(Screen(), nullptr);
        EXPECT_NE(nullptr, window->Open("WindowOptions"));
        EXPECT_TRUE(window->Show());
        Settle();
        return window;
    }
    template <class T>
    T* Part(WindowOptions* window, const char* path)
    {
        // The cast gives null for a part of another class, so a test that asks for a non-null
        // result checks the control's type along with its presence.
        return dynamic_cast<T*>(window->GetDialog()->FindChild(path));
    }
    // The page of that name (its tab has the same name).
    static OpalAnimation::DisplayObject* Page(WindowOptions* window, const char* name)
    {
        // A search by name alone could find the tab in place of the page, so the candidates are
        // first narrowed to the objects tagged as pages. The result is null when none has the
        // name.
        OpalAnimation::DisplayObjectContainer::ObjectList pages;
        window->GetDialog()->CollectChildrenByTag("page", pages, true);
        for (OpalAnimation::DisplayObject* page : pages)
            if (page->GetName() == KString(name))
                return page;
        return nullptr;
    }
    static void Click(Opal::ButtonWidget* button)
    {
        // Calls the listener directly and so leaves out the pointer and the hit test. A failed
        // ASSERT ends only this helper; the calling test goes on.
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetListener(), nullptr) << button->GetName().c_str();
        button->GetListener()->OnButtonClicked(button);
    }
    // One record of the window's, handed to the application and handled as
    // the main loop does (the screen scale is the identity: game points are
    // window points); what it queues waits for the next call.
    void Send(int type, Opal::PointF at, int wheel = 0)
    {
        KWindowEvent e;
        e.type = type;
        // Coordinates are cut to whole points, so 120.7 becomes 120; a control has to be larger
        // than a point for its centre to stay inside it.
        e.x = static_cast<int>(at.x);
        e.y = static_cast<int>(at.y);
        e.button = 1;
        e.wheelDelta = wheel;
        EXPECT_TRUE(app->OnWindowEvent(&e));
        EXPECT_TRUE(app->ProcessEvents());
        Step();
    }
    // The centre of `control` as it is drawn.
    static Opal::PointF Centre(OpalAnimation::DisplayObject* control)
    {
        // The centre is taken in the control's own coordinates, (20, 20) for one of 40 by 40, and
        // then carried through its parents, so scrolling and scaling are accounted for.
        return control->LocalToGlobal(Opal::PointF(control->GetWidth() / 2.0f, control->GetHeight() / 2.0f));
    }
    // A player's click at the centre of `control` as it is drawn: the
    // pointer moves there, the left button goes down and up.
    void ClickCentre(OpalAnimation::DisplayObject* control)
    {
        ASSERT_NE(control, nullptr);
        // Measured once for all three events, so the press and the release land on the same point
        // even if the control moves during the steps between them.
        const Opal::PointF at = Centre(control);
        for (const int type : {K_EVENT_MOUSEMOVE, K_EVENT_MOUSEDOWN, K_EVENT_MOUSEUP})
            Send(type, at);
    }
    // The window reports the mode it switched to (no window here makes the
    // switch).
    void WindowSwitched(bool windowed)
    {
        // Whatever was asked for earlier is handled first, so the report arrives after the request
        // it answers. The second loop then works through the report itself.
        while (app->ProcessEvents()) {}
        KWindowEvent e;
        e.type = windowed ? K_EVENT_WINDOWED : K_EVENT_FULLSCREEN;
        EXPECT_TRUE(app->OnWindowEvent(&e));
        while (app->ProcessEvents()) {}
        Step();
    }
};

TEST_F(ShippedOptionsWindowTest, TheVolumeButtonsPopTheirSlidersOpenAndSetTheVolumes)
{
    app->GetMusicManager()->SetMasterVolume(0.81f);
    WindowOptions* window = Open();
    struct Row {
        const char* control;
        const char* button;
        const char* slider;
    };
    for (const Row& row : {Row{"Music", "Music/MusicButton", "Music/MusicSlider"},
                           Row{"Sound", "Sound/SoundButton", "Sound/SoundSlider"}}) {
        SCOPED_TRACE(row.control);
        auto* control = Part<SliderOnButton>(window, row.control);
        ASSERT_NE(control, nullptr);
        auto* slider = Part<Opal::Slider>(window, row.slider);
        // The slider the control opens must be the very one the path leads to, since that is the
        // one moved below.
        ASSERT_EQ(control->GetSlider(), slider);
        // A pop-up that has not been opened yet counts as closing.
        EXPECT_TRUE(control->GetPopUp().IsClosing());
        Click(Part<Opal::ButtonWidget>(window, row.button));
        // The pop-up opens over time; thirty steps are enough for it to reach its full openness of
        // 1.
        Steps(30);
        EXPECT_FALSE(control->GetPopUp().IsClosing());
        EXPECT_FLOAT_EQ(control->GetPopUp().GetOpenness(), 1.0f);
        slider->SetValue(0.5f, true);
    }
    EXPECT_FLOAT_EQ(app->GetMusicManager()->GetMasterVolume(), 0.25f);
    EXPECT_FLOAT_EQ(app->GetSoundManager()->GetMasterVolume(), 0.25f);
}

TEST_F(ShippedOptionsWindowTest, TheMusicSliderStartsAtTheRootOfTheVolume)
{
    app->GetMusicManager()->SetMasterVolume(0.81f);
    WindowOptions* window = Open();
    // The root of 0.81 is 0.9; the small tolerance allows for rounding on the way through the
    // square root.
    EXPECT_NEAR(Part<Opal::Slider>(window, "Music/MusicSlider")->GetValue(), 0.9f, 1e-5f);
}

TEST_F(ShippedOptionsWindowTest, TheTabsSwitchBetweenTheOptionsAndTheSocialPage)
{
    WindowOptions* window = Open();
    auto* group = Part<Opal::CheckboxGroup>(window, "PageGroup");
    ASSERT_NE(group, nullptr);
    // The group holds the window as a listener, so the window is cast to that base before the two
    // pointers are compared.
    EXPECT_EQ(group->GetListener(), static_cast<Opal::CheckboxListener*>(window));
    EXPECT_TRUE(Page(window, "Options")->visible);
    auto* social = dynamic_cast<SimpleObject*>(Page(window, "Social"));
    ASSERT_NE(social, nullptr);
    EXPECT_FALSE(social->visible);
    // The group passes the choice on to its listener, and it is the window that then shows one
    // page and hides the other.
    ASSERT_TRUE(group->SetCheckedByName("Social", true));
    EXPECT_TRUE(social->visible);
    EXPECT_FALSE(Page(window, "Options")->visible);
    // Nothing answers on this platform: the social button and its note show
    // the disconnected state.
    EXPECT_TRUE(Part<OpalAnimation::DisplayObject>(window, "Facebook")->FindChild("Disconnected")->visible);
    EXPECT_FALSE(Part<OpalAnimation::DisplayObject>(window, "Facebook")->FindChild("Connected")->visible);
    EXPECT_TRUE(Part<OpalAnimation::DisplayObject>(window, "FacebookComment/Disconnected")->visible);
    EXPECT_NE(Part<LightFlicker>(window, "FacebookComment/Disconnected/Lamp"), nullptr);
    // The social button beats by its MutatorObject's order.
    EXPECT_NE(Part<MutatorObject>(window, "SocialBeat"), nullptr);
    EXPECT_TRUE(Part<OpalAnimation::DisplayObject>(window, "SocialBeat/Facebook")->HasMutators());
}

TEST_F(ShippedOptionsWindowTest, TheLanguageListFoldsOutTheLanguagesAndAChoiceSetsTheSetting)
{
    WindowOptions* window = Open();
    auto* list = Part<DropList>(window, "LanguageList");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> languages;
    // Item 0 is the head that folds the list out, so the languages start at 1.
    for (std::size_t i = 1; i < list->GetItems().size(); ++i) {
        OpalAnimation::DisplayObject* entry = list->GetItems()[i].object;
        EXPECT_TRUE(entry->HasTag("lang"));
        languages.push_back(entry->GetName().c_str());
        // Every language the list offers has its texts and fonts.
        for (const std::string file : {"content/language/language_", "content/properties/fonts_"})
            EXPECT_TRUE(
                std::filesystem::exists(std::filesystem::path(VELTRA_SOURCE_DIR) / (file + languages.back() + ".xml")))
                << file << languages.back();
    }
    // The order counts as well: this is how the languages stand in the list from top to bottom.
    EXPECT_EQ(languages, (std::vector<std::string>{"en", "de"}));
    EXPECT_TRUE(Part<OpalAnimation::DisplayObject>(window, "LanguageList/en")->FindChild("selected")->visible);
    EXPECT_FALSE(Part<OpalAnimation::DisplayObject>(window, "LanguageList/de")->FindChild("selected")->visible);
    Click(Part<Opal::ButtonWidget>(window, "LanguageList/LanguageHead"));
    // The list unfolds over time and has to be fully open before an entry is chosen.
    Steps(40);
    EXPECT_FLOAT_EQ(list->GetOpenness(), 1.0f);
    Click(Part<Opal::ButtonWidget>(window, "LanguageList/de"));
    EXPECT_STREQ(GetLanguage().c_str(), "de");
    // The fixture starts in "en", so the choice is a real change and asks for exactly one reboot.
    EXPECT_EQ(app->reboots, 1);
}

TEST_F(ShippedOptionsWindowTest, TheScrollingListsControlsGiveUpADragAndReportToTheWindow)
{
    WindowOptions* window = Open();
    auto* panel = Part<ScrollPanel>(window, "OptionsList");
    ASSERT_NE(panel, nullptr);
    auto* full = Part<CheckBoxDrag>(window, "OptionsList/FullscreenCheck");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetListener(), static_cast<Opal::CheckboxListener*>(window));
    for (const char* name : {"Graphics1", "Graphics2", "Graphics3", "ResetGame", "RateMe"}) {
        SCOPED_TRACE(name);
        // The class is part of the check: an ordinary button under the same name would come back
        // as null.
        auto* button = Part<ButtonDragMutate>(window, (std::string("OptionsList/") + name).c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->GetListener(), nullptr);
    }
    // The list is longer than its panel, with room below its last row.
    OpalAnimation::DisplayObject* margin = Part<Invisible>(window, "OptionsList/EndMargin");
    ASSERT_NE(margin, nullptr);
    // With a margin at 500 that is 40 high and a panel of 400, the content ends at 540 and there
    // is something to scroll. If it ended inside the panel, the wheel would have nothing to move.
    EXPECT_GT(margin->GetY() + margin->GetHeight(), panel->GetHeight());
    EXPECT_NE(Part<ImageRect>(window, "OptionsList/ScrollDecoratorTop"), nullptr);
    EXPECT_NE(Part<ImageRect>(window, "OptionsList/ScrollDecoratorBottom"), nullptr);
    EXPECT_NE(Part<LabelEffect>(window, "Title"), nullptr);
    EXPECT_NE(Part<ShadowLayer>(window, "FrameShadow"), nullptr);
}

// Every control of the scrolling list as a player clicks it, at its centre as
// drawn and through the application's events: the full-screen tick asks for
// the other mode each time (and shows the mode asked for, also when a key
// asked for it), the graphics buttons change the level, and the rows below
// the panel's edge, scrolled into view by the wheel, open their windows.
TEST_F(ShippedOptionsWindowTest, EachControlOfTheScrollingListTakesAClickAtItsDrawnCentre)
{
    AddDialogXml("WindowResetGame", "<DialogData size='300,200'/>");
    // Both settings off make level 1, so the clicks on levels 3, 2 and 1 further down are each a
    // change and each cause a reboot.
    app->GetSettings()->SetBoolean("PerfTestRTT", false);
    app->GetSettings()->SetBoolean("PerfTestBlur", false);
    WindowOptions* window = Open();
    // The window as its show list leaves it (the menu's lists are not loaded
    // here).
    window->GetDialog()->SetAlpha(1.0f);
    // Click positions are worked out through the dialog's scale, so it has to be at its final size
    // before any centre is measured.
    window->GetDialog()->SetScaleX(1.0f);
    window->GetDialog()->SetScaleY(1.0f);
    Step();
    auto* panel = Part<ScrollPanel>(window, "OptionsList");
    auto* tick = Part<CheckBoxDrag>(window, "OptionsList/FullscreenCheck");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(tick, nullptr);

    // The tick, both ways and after a key's toggle (Alt+Enter's; the
    // application starts in full screen).
    ASSERT_FALSE(app->IsWindowed());
    // The tick stands for full screen, the opposite of the windowed flag, which is why the checks
    // below compare it with the negated mode.
    EXPECT_TRUE(tick->IsChecked());
    struct Switch {
        const char* how;
        bool windowed;
    };
    // The target mode alternates from row to row, as both the tick and the key are toggles. The
    // order mixes them so that a tick follows a key and a key follows a key, which shows that both
    // start from the same state.
    for (const Switch& s : {Switch{"tick", true}, Switch{"tick", false}, Switch{"key", true}, Switch{"tick", false},
                            Switch{"key", true}, Switch{"key", false}}) {
        SCOPED_TRACE(std::string(s.how) + (s.windowed ? " to a window" : " to full screen"));
        if (std::string(s.how) == "tick")
            ClickCentre(tick);
        else
            app->ToggleWindowed();
        Step();
        // The wanted mode changes at once, while the actual mode changes only after the window has
        // reported back. The tick is therefore checked on both sides of that report and must not
        // flicker in between.
        EXPECT_EQ(app->IsWindowedWanted(), s.windowed) << "the mode asked for";
        EXPECT_EQ(tick->IsChecked(), !s.windowed) << "the tick shows the mode asked for";
        WindowSwitched(s.windowed);
        EXPECT_EQ(app->IsWindowed(), s.windowed);
        EXPECT_EQ(tick->IsChecked(), !s.windowed);
    }
    // Two quick clicks on the tick, handled together before the first
    // switch is made: each asks for the other mode, the second back to full
    // screen.
    for (const int type : {K_EVENT_MOUSEDOWN, K_EVENT_MOUSEUP, K_EVENT_MOUSEDOWN, K_EVENT_MOUSEUP}) {
        // The records are only queued here, unlike in Send, so both clicks are waiting when the
        // events are finally processed.
        KWindowEvent e;
        e.type = type;
        e.x = static_cast<int>(Centre(tick).x);
        e.y = static_cast<int>(Centre(tick).y);
        e.button = 1;
        EXPECT_TRUE(app->OnWindowEvent(&e));
    }
    EXPECT_TRUE(app->ProcessEvents());
    // The second click has to start from the mode already asked for: full screen, then windowed,
    // then full screen again. Judged by the actual mode, both clicks would ask for a window.
    EXPECT_FALSE(app->IsWindowedWanted());
    EXPECT_TRUE(tick->IsChecked());
    WindowSwitched(false);

    // The buttons, each with the change its click makes.
    struct Row {
        const char* control;
        std::function<bool()> clicked;
    };
    // The reboot counter is not reset between rows, so the expected numbers run on from 1 to 3 and
    // the rows depend on their order. The fallbacks are the opposite of what is expected, so a
    // missing setting fails.
    const Row rows[] = {
        {"Graphics3", [&] { return app->reboots == 1 && app->GetSettings()->GetBoolean("PerfTestBlur", false); }},
        {"Graphics2", [&] { return app->reboots == 2 && !app->GetSettings()->GetBoolean("PerfTestBlur", true); }},
        {"Graphics1", [&] { return app->reboots == 3 && !app->GetSettings()->GetBoolean("PerfTestRTT", true); }},
        {"ResetGame", [&] { return FindWindow("WindowResetGame") != nullptr; }},
        {"RateMe", [&] { return opened_pages.size() == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        auto* button = Part<ButtonDragMutate>(window, (std::string("OptionsList/") + row.control).c_str());
        ASSERT_NE(button, nullptr);
        // A row below the panel's lower edge is scrolled into view first.
        if (Centre(button).y > Centre(panel).y + panel->GetHeight() / 2.0f - 20.0f) {
            // For a panel centred at 300 and 200 high, the lower edge is at 400 and a button
            // centred below 380 gets here. The pointer is moved over the panel first, so that the
            // wheel is meant for it.
            Send(K_EVENT_MOUSEMOVE, Centre(panel));
            Send(K_EVENT_WHEEL, Centre(panel), -240);
            // The scrolling has to come to rest before the click, which measures the button's
            // centre again at its new place.
            Steps(50);
            ASSERT_LT(panel->GetScrollOffset(), 0);
        }
        ClickCentre(button);
        Steps(3);
        EXPECT_TRUE(row.clicked());
        // The confirmation is closed before the next row, because the options window ignores its
        // buttons while it is faded beneath another window.
        if (WindowController* reset = FindWindow("WindowResetGame")) {
            (void)reset->Close();
            Settle();
            Steps(100);
        }
    }
}
