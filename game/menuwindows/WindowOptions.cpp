/*
 * Connects the controls of the options dialog to sound, settings, profile and app. OnDialogLoaded
 * finds the controls, registers the window as their listener and shows the current values; later
 * changes come back through the slider, checkbox and button callbacks, and OnClosed takes the
 * listeners off again. Dialog buttons pass through OnDialogButton, where the reset and the
 * languages open a sub-window whose result arrives in a callback. The flag faded is set while such
 * a window is up and blocks this window's buttons. Changes of graphics or language store the
 * setting first and then request a reboot.
 */
#include "game/menuwindows/WindowOptions.h"

#include "game/menuwindows/GameReset.h"
#include "game/menuwindows/OptionsRules.h"
#include "game/menuwindows/WindowProfiles.h"
#include "game/rateme/RateMe.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LayoutPruning.h"
#include "game/screens/StringCompare.h"
#include "game/windows/Hints.h"
#include "game/windows/OpenWindow.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Progressbar.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace {

// Null when there is no sound host, so callers check the result and leave the volume alone.
Opal::MusicManager* Music()
{
    Opal::SoundHost* host = Opal::GetSoundHost();
    return host != nullptr ? host->GetMusicManager() : nullptr;
}

Opal::SoundManager* Sounds()
{
    Opal::SoundHost* host = Opal::GetSoundHost();
    return host != nullptr ? host->GetSoundManager() : nullptr;
}

void Reboot()
{
    if (Opal::OpalAppBase* app = Opal::GetApp())
        app->RequestReboot();
}

// No social network answers on this platform: a social button always shows
// its "Disconnected" mark.
void ShowConnection(OpalAnimation::DisplayObject* button)
{
    if (button == nullptr)
        return;
    if (OpalAnimation::DisplayObject* on = button->FindChild("Connected"))
        on->SetVisible(false);
    if (OpalAnimation::DisplayObject* off = button->FindChild("Disconnected"))
        off->SetVisible(true);
}

}  // namespace

WindowOptions::WindowOptions(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowOptions");
}

bool WindowOptions::IsCloseButton(const KString& buttonName)
{
    return Opal::StringCompare(buttonName, "Close") == 0;
}

// Controls are optional: a name that is missing or belongs to another type gives a null pointer,
// and the code that uses it skips that control.
bool WindowOptions::OnDialogLoaded(Opal::Dialog* dialog)
{
    ApplyDeviceTags(dialog, true);
    music_slider = dynamic_cast<Opal::Slider*>(dialog->FindChild("MusicVolume"));
    sound_slider = dynamic_cast<Opal::Slider*>(dialog->FindChild("SoundVolume"));
    fullscreen_check = dynamic_cast<Opal::Checkbox*>(dialog->FindChild("FullscreenCheck"));
    if (music_slider != nullptr) {
        music_slider->SetListener(this);
        // The slider works on the square root, so a master volume of 0.25 puts it at 0.5.
        if (Opal::MusicManager* music = Music())
            music_slider->SetValue(SliderFromVolume(music->GetMasterVolume()), false);
    }
    if (sound_slider != nullptr) {
        sound_slider->SetListener(this);
        if (Opal::SoundManager* sounds = Sounds())
            sound_slider->SetValue(SliderFromVolume(sounds->GetMasterVolume()), false);
    }
    if (fullscreen_check != nullptr) {
        fullscreen_check->SetListener(this);
        const Opal::OpalAppBase* app = Opal::GetApp();
        // The tick means full screen, the opposite of IsWindowedWanted. Without an app it stays
        // off.
        fullscreen_check->SetChecked(app != nullptr && !app->IsWindowedWanted(), false);
    }
    FillLanguageButtons(dialog);
    ShowConnection(dialog->FindChild("Facebook"));
    ShowConnection(dialog->FindChild("FacebookComment"));
    page_group = dynamic_cast<Opal::CheckboxGroup*>(dialog->FindChild("PageGroup"));
    if (page_group != nullptr)
        page_group->SetListener(this);
    if (auto* version = dynamic_cast<OpalAnimation::Label*>(dialog->FindChild("LabelVersion")))
        if (const Opal::OpalAppBase* app = Opal::GetApp())
            version->SetText(app->GetVersion());
    ShowGraphicsQuality(dialog);
    // Leaves only the page named "Options" visible until a member of the page group picks another.
    ShowPage(dialog, "Options");
    return true;
}

void WindowOptions::ShowGraphicsQuality(Opal::Dialog* dialog)
{
    const int quality = CurrentGraphicsQuality();
    // Spreads the three levels over the bar: 1 gives 0, 2 gives 0.5 and 3 gives 1.
    if (auto* bar = dynamic_cast<OpalAnimation::Progressbar*>(dialog->FindChild("SliderGraphics")))
        bar->SetProgress(static_cast<float>(quality - 1) * 0.5f);
    for (int i = 1; i <= 3; ++i)
        if (OpalAnimation::DisplayObject* name = dialog->FindChild("label_graphics_quality_name/" + std::to_string(i)))
            name->SetVisible(i == quality);
}

// Serves both this dialog and the languages sub-window, which OpenSubWindow passes in while it is
// being filled. It marks the current language and makes this window the listener of each button.
void WindowOptions::FillLanguageButtons(OpalAnimation::DisplayObject* dialog)
{
    OpalAnimation::DisplayObjectContainer::ObjectList tagged;
    dialog->CollectChildrenByTag("lang", tagged, true);
    const KString current = GetLanguage();
    for (OpalAnimation::DisplayObject* object : tagged) {
        auto* button = dynamic_cast<Opal::ButtonWidget*>(object);
        if (button == nullptr)
            continue;
        const bool chosen = Opal::StringCompare(button->GetName(), current) == 0;
        if (OpalAnimation::DisplayObject* mark = button->FindChild("selected"))
            mark->SetVisible(chosen);
        if (OpalAnimation::DisplayObject* mark = button->FindChild("deselected"))
            mark->SetVisible(!chosen);
        button->SetListener(this);
        // OnClosed walks this list to take the listener off, so the buttons must live until then.
        language_buttons.push_back(button);
    }
}

// Shows the tagged descendants whose name matches and hides the other tagged ones; a name that
// matches none hides them all.
void WindowOptions::ShowPage(OpalAnimation::DisplayObject* dialog, const KString& page)
{
    if (dialog == nullptr)
        return;
    OpalAnimation::DisplayObjectContainer::ObjectList pages;
    dialog->CollectChildrenByTag("page", pages, true);
    for (OpalAnimation::DisplayObject* object : pages)
        object->SetVisible(Opal::StringCompare(object->GetName(), page) == 0);
}

void WindowOptions::RefreshConnectionMarks()
{
    if (Opal::Dialog* dialog = GetDialog()) {
        ShowConnection(dialog->FindChild("Facebook"));
        ShowConnection(dialog->FindChild("FacebookComment"));
    }
}

void WindowOptions::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    // While a sub-window is up, or this window is busy or closing, a press must not open a second
    // window or start a reboot.
    if (faded || IsBusy() || IsClosing())
        return;
    // GraphicsButtonLevel gives 0 for other names, so they fall through to the checks below.
    if (const int level = GraphicsButtonLevel(buttonName)) {
        ChooseGraphics(level);
        return;
    }
    if (Opal::StringCompare(buttonName, "ResetGame") == 0) {
        // Only opens the question; the reset itself waits for ResetConfirmed, which gets the
        // sub-window's result.
        OpenSubWindow("WindowResetGame", [this](const KString& result) { ResetConfirmed(result); });
        return;
    }
    if (buttonName == "Languages") {
        OpenSubWindow("WindowLanguages", [this](const KString& result) { LanguageChosen(result); });
        return;
    }
    if (buttonName == "RateMe") {
        RateMe* rate = RateMe::GetInstance();
        rate->SetAppRated();
        GameAnalytics::LogEvent("Rate_OK");
        (void)rate->OpenRatePage();
        return;
    }
    // Connected, the button disconnects; otherwise the social login window
    // says whether a network answers (on this platform none does, and the
    // button stays disconnected).
    if (buttonName == "Facebook") {
        if (SocialHelper::IsLoggedIn()) {
            SocialHelper::Logout();
            GameAnalytics::LogEvent("Facebook_Disconnect");
        } else {
            SocialHelper::ShowFacebookLogin(GetOwner());
            GameAnalytics::LogEvent("Facebook_Connect");
        }
        return;
    }
    // Names not handled above, "Close" among them, are left to the base class.
    WindowBase::OnDialogButton(dialogName, buttonName);
}

void WindowOptions::ChooseGraphics(int level)
{
    // Pressing the level already in force would only cost a reboot.
    if (level == CurrentGraphicsQuality())
        return;
    // Level 2 stores render-to-texture on and blur off, level 3 both on, level 1 both off.
    // GraphicsQualityFrom reads each pair back as the same level.
    SetRenderToTextureEnabled(level >= 2);
    SetBlurEnabled(level == 3);
    GameAnalytics::LogEvent("Game_Graphics" + KString::fromInt(level));
    Reboot();
}

bool WindowOptions::OpenSubWindow(const char* dialogName, Callback onClose)
{
    Opal::ScreenWidget* owner = GetOwner();
    if (owner == nullptr)
        return false;
    // Worked out now and captured by value, so the fill callback does not depend on the dialogName
    // pointer.
    const bool languages = Opal::StringCompare(dialogName, "WindowLanguages") == 0;
    // Three callbacks share the work: fill prepares the language buttons, onClose passes the
    // result to the caller's handler, and onClosed brings this window back. They capture this, so
    // the window must outlive its sub-window.
    WindowController* window = OpenWindow(dialogName, owner,
                                          {.window = new WindowBase(owner, nullptr),
                                           .fill =
                                               [this, languages](Opal::Dialog& dialog) {
                                                   if (languages)
                                                       FillLanguageButtons(&dialog);
                                                   return true;
                                               },
                                           .onClose = std::move(onClose),
                                           .onClosed = [this](const KString&) { Resume(); }});
    // Returning before FadeOut keeps this window usable, since without a sub-window no onClosed
    // would come to call Resume.
    if (window == nullptr)
        return false;
    FadeOut();
    return true;
}

void WindowOptions::FadeOut()
{
    if (Opal::Dialog* dialog = GetDialog()) {
        // Clears what is still playing on the dialog, so a fade-in cut short does not run against
        // the fade-out.
        dialog->ClearMutators(false);
        if (Opal::ScreenWidget* owner = GetOwner())
            (void)owner->PlayMutatorList(dialog, "Window_FadeOut", false, true);
    }
    // Set even when there is no dialog to animate, because the flag and not the animation blocks
    // the buttons.
    faded = true;
}

// The counterpart of FadeOut, run when the sub-window has closed, whatever its result was.
void WindowOptions::Resume()
{
    Opal::ScreenWidget* owner = GetOwner();
    if (Opal::Dialog* dialog = GetDialog()) {
        dialog->ClearMutators(false);
        if (owner != nullptr)
            (void)owner->PlayMutatorList(dialog, "Window_FadeIn", false, true);
    }
    faded = false;
}

void WindowOptions::LanguageChosen(const KString& result)
{
    if (!IsLanguageChange(result, GetLanguage()))
        return;
    // The setting must be in place before the reboot is requested. The analytics event goes out
    // between the two.
    SetLanguage(result);
    GameAnalytics::LogEvent("Game_Language", "Language", result);
    Reboot();
}

void WindowOptions::ResetConfirmed(const KString& result)
{
    // Closing the question in any other way gives another result and leaves the game as it is.
    if (Opal::StringCompare(result, "ResetGameConfirmed") != 0)
        return;
    // A false result means no reset took place, so the hints, the screen and the analytics must
    // not act as if one had.
    if (!ResetGameKeepingCopy())
        return;
    Hints::Reset();
    // The screen behind this window still shows the old progress and is redrawn from the reset
    // profile.
    WindowProfiles::RefreshScreen(GetOwner());
    GameAnalytics::LogEvent("Game_Reset");
    Opal::PlaySound("UI_SFX_TEST", 0.1f);
}

void WindowOptions::OnSliderChangedByName(const KString& name, float value)
{
    const bool music = Opal::StringCompare(name, "MusicVolume") == 0;
    const bool sound = Opal::StringCompare(name, "SoundVolume") == 0;
    if (!music && !sound)
        return;
    // Slider position 0.5 becomes volume 0.25, which is logged as 250 below.
    const float volume = VolumeFromSlider(value);
    if (music) {
        // The volume is set on every change, also during a drag, so the player hears it move.
        if (Opal::MusicManager* manager = Music())
            manager->SetMasterVolume(volume);
    } else if (Opal::SoundManager* manager = Sounds()) {
        manager->SetMasterVolume(volume);
    }
    // Once the drag is over, the new sound volume is heard and the new
    // volume is logged (in thousandths).
    Opal::WidgetManager* widgets = GetWidgetManager();
    // Without a widget manager no button counts as held, so the change is treated as finished.
    const int held = widgets != nullptr ? widgets->GetButtonsDown() : 0;
    if ((held & (Opal::kButtonLeft | Opal::kButtonRight)) != 0)
        return;
    if (sound)
        Opal::PlaySound("UI_SFX_TEST", 0.1f);
    GameAnalytics::LogEvent(music ? "Volume_Music" : "Volume_Sound",
                            KString::fromInt(static_cast<int>(volume * 1000.0f)));
}

// The reported state is not used: for the full screen tick the app's wanted mode decides, and any
// other name is taken as the name of a page to show.
void WindowOptions::OnCheckboxChangedByName(const KString& name, bool)
{
    // A click on the tick is a toggle like Alt+Enter: it asks for the
    // opposite of the mode asked for last, which the tick then shows.
    if (Opal::StringCompare(name, "FullscreenCheck") == 0) {
        Opal::OpalAppBase* app = Opal::GetApp();
        if (app == nullptr)
            return;
        app->ToggleWindowed();
        // Set from the app after the toggle, so the tick shows the mode the app now wants even if
        // the click left it otherwise.
        if (fullscreen_check != nullptr)
            fullscreen_check->SetChecked(!app->IsWindowedWanted(), false);
        return;
    }
    ShowPage(GetDialog(), name);
}

// Handles the language buttons in this dialog. Those in the languages window report here too, but
// faded is then set and they are ignored; their choice arrives through LanguageChosen, so it is
// not applied twice.
void WindowOptions::OnButtonClicked(Opal::ButtonWidget* button)
{
    if (button == nullptr || !button->HasTag("lang") || faded)
        return;
    if (!IsLanguageChange(button->GetName(), GetLanguage()))
        return;
    SetLanguage(button->GetName());
    GameAnalytics::LogEvent("Game_Language", "Language", button->GetName());
    Reboot();
}

void WindowOptions::Tick()
{
    WindowBase::Tick();
    // Runs when the count is a multiple of 100, which keeps the lookups by name out of the other
    // ticks.
    if (tick_count % kTicksPerMarkRefresh == 0)
        RefreshConnectionMarks();
}

void WindowOptions::OnUpdate(float dt)
{
    WindowBase::OnUpdate(dt);
    // The tick follows the mode asked for, also by a key.
    const Opal::OpalAppBase* app = Opal::GetApp();
    // The tick and the windowed mode are opposites, so equal values mean the tick is out of date.
    // Setting it only then avoids touching the control on every update.
    if (fullscreen_check != nullptr && app != nullptr && fullscreen_check->IsChecked() == app->IsWindowedWanted())
        fullscreen_check->SetChecked(!app->IsWindowedWanted(), false);
}

void WindowOptions::OnShown()
{
    WindowBase::OnShown();
    Opal::LogPrintf("GAME: WindowOptions_Open");
    GameAnalytics::LogEvent("WindowOptions_Open");
}

void WindowOptions::OnHide()
{
    Opal::LogPrintf("GAME: WindowOptions_Close");
    GameAnalytics::LogEvent("WindowOptions_Close");
    WindowBase::OnHide();
}

// Ends what OnDialogLoaded and FillLanguageButtons set up. The dialogs belong to a library and can
// outlast this window, so a listener left behind would point to a destroyed object.
void WindowOptions::OnClosed()
{
    WindowBase::OnClosed();
    // A control that has since been given another listener keeps it.
    if (music_slider != nullptr && music_slider->GetListener() == this)
        music_slider->SetListener(nullptr);
    if (sound_slider != nullptr && sound_slider->GetListener() == this)
        sound_slider->SetListener(nullptr);
    if (fullscreen_check != nullptr && fullscreen_check->GetListener() == this)
        fullscreen_check->SetListener(nullptr);
    if (page_group != nullptr && page_group->GetListener() == this)
        page_group->SetListener(nullptr);
    for (Opal::ButtonWidget* button : language_buttons)
        if (button->GetListener() == this)
            button->SetListener(nullptr);
    // With the pointers cleared, a later OnUpdate skips the full screen tick, and a second
    // OnClosed finds nothing left to detach.
    music_slider = sound_slider = nullptr;
    fullscreen_check = nullptr;
    page_group = nullptr;
    language_buttons.clear();
}

void WindowOptions::OnRemovedFromParent()
{
    // A failed save is only logged; the window is removed all the same.
    if (Opal::OpalAppBase* app = Opal::GetApp())
        if (!app->SaveSettings())
            Opal::LogPrintf("WARNING: GAME: WindowOptions: the settings were not saved");
    WindowBase::OnRemovedFromParent();
}
