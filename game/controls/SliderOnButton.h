#pragma once

// "SliderOnButton": groups the first Button, Slider, Checkbox and Label among
// its descendants. Clicking the button toggles the slider's pop-up (checking
// the check box opens it, unchecking closes it); a press anywhere outside the
// button and the slider closes it. The label shows the value with six
// decimals, and an outer listener (SetListener, cleared in a clone) hears
// every value change, by slider and by name.
//
// "SliderMusic" and "SliderSound" bind the slider to the music or sound
// manager's master volume on a quadratic curve (volume = value^2). Released
// (no left or right button held), the sound slider plays "UI_SFX_TEST" at
// most every 0.1 s, so a drag is heard once, at its end. Released, both log
// the new volume in thousandths ("GAME: Volume_Music set to 250", and
// Volume_Sound) and send it to the analytics. Both report their
// own type name, so a cloned dialog keeps a working volume slider, and still
// answer IsA("SliderOnButton").

#include "game/controls/SliderPopUp.h"
#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class ButtonWidget;
}
namespace OpalAnimation {
class Label;
}

class SliderOnButton : public OpalAnimation::DisplayObject,
                       public Opal::ButtonListener,
                       public Opal::CheckboxListener,
                       public Opal::SliderListener,
                       private SliderPopUpOwner {
public:
    SliderOnButton();
    // The pop-up state; the parts are bound again at Init, the outer
    // listener starts empty.
    SliderOnButton(const SliderOnButton& other);
    SliderOnButton& operator=(const SliderOnButton&) = delete;

    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "SliderOnButton"; }
    // The button or the slider, each when mouse-visible, shown and hit.
    bool HitTest(int x, int y) override;
    void Init() override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}

    virtual void SetListener(Opal::SliderListener* listener) { m_listener = listener; }

    void OnButtonClicked(Opal::ButtonWidget* button) override;
    void OnCheckboxChanged(Opal::Checkbox* checkbox, bool state) override;
    void OnSliderChanged(Opal::Slider* slider, float value) override;

    Opal::Slider* GetSlider() const { return m_slider; }
    OpalAnimation::Label* GetLabel() const { return m_label; }
    const SliderPopUp& GetPopUp() const { return m_pop; }

private:
    void OnOpenMouseDown(int x, int y, int button) override;
    void ShowValue(float value);

    Opal::ButtonWidget* m_button = nullptr;      // not owned
    Opal::Slider* m_slider = nullptr;            // not owned
    Opal::SliderListener* m_listener = nullptr;  // not owned
    Opal::Checkbox* m_checkbox = nullptr;        // not owned
    OpalAnimation::Label* m_label = nullptr;     // not owned
    SliderPopUp m_pop;
};

class SliderMusic : public SliderOnButton {
public:
    SliderMusic() = default;
    SliderMusic(const SliderMusic&) = default;

    KString GetTypeName() const override { return "SliderMusic"; }
    // Shows the music master volume (square root) without notifying.
    void Init() override;
    void OnSliderChanged(Opal::Slider* slider, float value) override;
};

// Documents create SliderOnButton by the name "SliderOnButton".
static const OpalAnimation::CDisplayObjectConcreteCreator<SliderOnButton> kSliderOnButtonCreator("SliderOnButton", 0);

// Documents create SliderMusic by the name "SliderMusic".
static const OpalAnimation::CDisplayObjectConcreteCreator<SliderMusic> kSliderMusicCreator("SliderMusic", 0);

class SliderSound : public SliderOnButton {
public:
    SliderSound() = default;
    SliderSound(const SliderSound&) = default;

    KString GetTypeName() const override { return "SliderSound"; }
    void Init() override;
    void OnSliderChanged(Opal::Slider* slider, float value) override;
};

// Documents create SliderSound by the name "SliderSound".
static const OpalAnimation::CDisplayObjectConcreteCreator<SliderSound> kSliderSoundCreator("SliderSound", 0);
