/*
 * Wires a button, a check box, a slider and a label together around one pop-up. Init finds the
 * parts and makes this object their listener; from then on their callbacks drive m_pop, the label
 * and the outer listener. The music and sound variants act on a slider change first and then pass
 * it to the base, so the outer listener is told after the volume is set. Without a sound host or
 * manager the volume step is skipped and the rest still works.
 */
#include "game/controls/SliderOnButton.h"

#include <cmath>

#include "engine/system/StringUtils.h"
#include "game/controls/FindPart.h"
#include "services/gamefront/GameAnalytics.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace {

// The new volume (the square of the slider's value) in thousandths, to the
// analytics and to the log.
void LogVolume(const char* event, float value)
{
    // A slider value of 0.5 is a volume of 0.25 and is reported as 250; the cast drops any
    // fraction.
    const int thousandths = static_cast<int>(value * value * 1000.0f);
    Opal::LogPrintf("GAME: %s set to %d", event, thousandths);
    GameAnalytics::LogEvent(event, KString::fromInt(thousandths));
}

bool ShownAndHit(OpalAnimation::DisplayObject* part, int x, int y)
{
    return part != nullptr && part->GetMouseVisible() && part->IsVisibleInTree() && part->HitTest(x, y);
}

// True while the left or right button is held, i.e. during a thumb drag.
bool DragButtonHeld(Opal::Widget* slider)
{
    // A slider without a manager counts as released, and holding only the middle button does too.
    const Opal::WidgetManager* manager = slider->GetWidgetManager();
    return manager != nullptr && (manager->GetButtonsDown() & (Opal::kButtonLeft | Opal::kButtonRight)) != 0;
}

Opal::SoundManager* Sounds()
{
    Opal::SoundHost* host = Opal::GetSoundHost();
    return host != nullptr ? host->GetSoundManager() : nullptr;
}

Opal::MusicManager* Music()
{
    Opal::SoundHost* host = Opal::GetSoundHost();
    return host != nullptr ? host->GetMusicManager() : nullptr;
}

}  // namespace

SliderOnButton::SliderOnButton() : m_pop(this)
{
    AddTypeName("SliderOnButton");
}

// The part pointers stay null until Init, because the source's would lead to the source's own
// children. The pop-up state is copied but tied to this object as its owner.
SliderOnButton::SliderOnButton(const SliderOnButton& other)
    : OpalAnimation::DisplayObject(other),
      Opal::ButtonListener(other),
      Opal::CheckboxListener(other),
      Opal::SliderListener(other),
      SliderPopUpOwner(other),
      m_pop(this, other.m_pop)
{}

void SliderOnButton::Init()
{
    m_slider = FindPart<Opal::Slider>(this, "Slider");
    m_button = FindPart<Opal::ButtonWidget>(this, "Button");
    m_checkbox = FindPart<Opal::Checkbox>(this, "Checkbox");
    m_label = FindPart<OpalAnimation::Label>(this, "Label");
    if (m_slider != nullptr)
        m_slider->SetListener(this);
    if (m_button != nullptr)
        m_button->SetListener(this);
    if (m_checkbox != nullptr)
        m_checkbox->SetListener(this);
    // The label is filled directly and not through OnSliderChanged, so the outer listener is not
    // told of a change that never happened.
    if (m_slider != nullptr)
        ShowValue(m_slider->GetValue());
    m_pop.Reset(m_slider);
}

void SliderOnButton::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    m_pop.Update(dt, m_slider);
}

bool SliderOnButton::HitTest(int x, int y)
{
    return ShownAndHit(m_button, x, y) || ShownAndHit(m_slider, x, y);
}

void SliderOnButton::OnButtonClicked(Opal::ButtonWidget* button)
{
    // Two null pointers compare equal, so null is ruled out separately; otherwise a null button
    // would toggle the pop-up when no Button was found.
    if (button == m_button && button != nullptr)
        m_pop.Toggle(m_slider);
}

void SliderOnButton::OnCheckboxChanged(Opal::Checkbox* checkbox, bool state)
{
    if (checkbox != m_checkbox || checkbox == nullptr)
        return;
    if (state)
        m_pop.Open(m_slider);
    else
        m_pop.Close(m_slider);
}

void SliderOnButton::OnSliderChanged(Opal::Slider* slider, float value)
{
    if (slider != m_slider || slider == nullptr)
        return;
    if (m_listener != nullptr) {
        m_listener->OnSliderChanged(slider, value);
        m_listener->OnSliderChangedByName(slider->GetName(), value);
    }
    ShowValue(value);
}

void SliderOnButton::OnOpenMouseDown(int x, int y, int)
{
    // A press on the button must not close the pop-up here, because the click that follows would
    // then toggle it open again.
    if (!HitTest(x, y))
        m_pop.Close(m_slider);
}

void SliderOnButton::ShowValue(float value)
{
    if (m_label != nullptr && m_slider != nullptr)
        m_label->SetText(Opal::FormatString("%f", static_cast<double>(value)).c_str());
}

void SliderMusic::Init()
{
    SliderOnButton::Init();
    Opal::MusicManager* music = Music();
    // The square root undoes the quadratic curve: a volume of 0.25 puts the slider at 0.5. The
    // base Init has to run first, as it finds the slider. A negative volume is raised to 0, since
    // its root would be NaN, and `false` keeps the volume from being written back and logged.
    if (GetSlider() != nullptr && music != nullptr)
        GetSlider()->SetValue(std::sqrt(std::max(0.0f, music->GetMasterVolume())), false);
}

void SliderMusic::OnSliderChanged(Opal::Slider* slider, float value)
{
    // The base makes the same check, but only after the volume would already have been changed, so
    // it is needed here as well.
    if (slider != GetSlider() || slider == nullptr)
        return;
    if (Opal::MusicManager* music = Music())
        music->SetMasterVolume(value * value);
    // The volume follows every change during a drag, while the log and the analytics wait for one
    // that arrives with the buttons up.
    if (!DragButtonHeld(slider))
        LogVolume("Volume_Music", value);
    SliderOnButton::OnSliderChanged(slider, value);
}

void SliderSound::Init()
{
    SliderOnButton::Init();
    Opal::SoundManager* sounds = Sounds();
    if (GetSlider() != nullptr && sounds != nullptr)
        GetSlider()->SetValue(std::sqrt(std::max(0.0f, sounds->GetMasterVolume())), false);
}

void SliderSound::OnSliderChanged(Opal::Slider* slider, float value)
{
    if (slider != GetSlider() || slider == nullptr)
        return;
    if (Opal::SoundManager* sounds = Sounds())
        sounds->SetMasterVolume(value * value);
    if (!DragButtonHeld(slider)) {
        // Played after the volume is set, so the test sound is heard at the new level.
        Opal::PlaySound("UI_SFX_TEST", 0.1f);
        LogVolume("Volume_Sound", value);
    }
    SliderOnButton::OnSliderChanged(slider, value);
}
