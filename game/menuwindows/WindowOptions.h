#pragma once

// The options window of the main menu (dialog "WindowOptions" of the owner
// screen's library): music and sound volume ("MusicVolume", "SoundVolume"
// sliders standing for the square root of the volume), full screen
// ("FullscreenCheck"), the graphics quality ("Graphics1".."Graphics3", each
// a reboot when it changes the level; "SliderGraphics" and
// "label_graphics_quality_name/<n>" show it), the language (buttons tagged
// "lang" here or in the "Languages" window, "WindowLanguages"), a new game
// ("ResetGame", confirmed in "WindowResetGame", the profile kept aside
// first), the rating page ("RateMe"), pages (members of "PageGroup" show the
// descendants tagged "page" of their name) and the version ("LabelVersion").
// While one of its two sub-windows is up the window fades out and ignores
// its buttons. The settings are written when the window goes.
//
// The languages go into the setting "Language" only as language ids: a
// button whose name is none is ignored.

#include <vector>

#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/Slider.h"

namespace Opal {
class CheckboxGroup;
}

class WindowOptions : public WindowBase,
                      public Opal::SliderListener,
                      public Opal::CheckboxListener,
                      public Opal::ButtonListener {
public:
    static constexpr int kTicksPerMarkRefresh = 100;

    WindowOptions(Opal::ScreenWidget* owner, WindowControllerListener* listener);

    void OnUpdate(float dt) override;
    void Tick() override;
    bool OnDialogLoaded(Opal::Dialog* dialog) override;
    // Only "Close" (ASCII case ignored) closes.
    bool IsCloseButton(const KString& buttonName) override;
    // The log records the window's opening and closing (the analytics event
    // names "WindowOptions_Open" and "WindowOptions_Close").
    void OnShown() override;
    void OnHide() override;
    void OnRemovedFromParent() override;
    // The controls of the library's dialogs stop reporting to this window.
    void OnClosed() override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    void OnSliderChangedByName(const KString& name, float value) override;
    void OnCheckboxChangedByName(const KString& name, bool state) override;
    void OnButtonClicked(Opal::ButtonWidget* button) override;

    // While a sub-window is up.
    bool IsFaded() const { return faded; }

private:
    void FillLanguageButtons(OpalAnimation::DisplayObject* dialog);
    void ShowPage(OpalAnimation::DisplayObject* dialog, const KString& page);
    void RefreshConnectionMarks();
    void ShowGraphicsQuality(Opal::Dialog* dialog);
    void ChooseGraphics(int level);
    // Opens a sub-window over this one, which fades out until it has closed;
    // `onClose` takes its result. False when it cannot open.
    bool OpenSubWindow(const char* dialogName, Callback onClose);
    void FadeOut();
    void Resume();
    void LanguageChosen(const KString& result);
    void ResetConfirmed(const KString& result);

    Opal::Checkbox* fullscreen_check = nullptr;  // in the dialog
    Opal::Slider* music_slider = nullptr;        // in the dialog
    Opal::Slider* sound_slider = nullptr;        // in the dialog
    Opal::CheckboxGroup* page_group = nullptr;   // in the dialog
    // Language buttons of this dialog and of the languages window's.
    std::vector<Opal::ButtonWidget*> language_buttons;
    bool faded = false;
};
