/*
 * Animates a slider between closed and open by moving one openness value between 0 and 1. Open and
 * Close only set the direction, mouse visibility and event flags; Update, called once per frame by
 * the owner, moves the value and applies alpha and scale. Mouse events go straight to the owner.
 */
#include "game/controls/SliderPopUp.h"

#include <algorithm>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/core/Log.h"

SliderPopUp::SliderPopUp(SliderPopUpOwner* owner) : Opal::EventListener(0), m_owner(owner) {}

SliderPopUp::SliderPopUp(SliderPopUpOwner* owner, const SliderPopUp& other)
    : Opal::EventListener(0),
      m_owner(owner),
      m_animating(other.m_animating),
      m_openness(other.m_openness),
      m_duration(other.m_duration),
      m_closing(other.m_closing)
{
    // The base starts with an empty mask, so a copy of an open pop-up must ask for mouse events
    // itself.
    if (!m_closing)
        AddEventFlags(kMouseEvents);
}

void SliderPopUp::Open(OpalAnimation::DisplayObject* slider)
{
    if (slider != nullptr)
        slider->SetMouseVisible(true);
    m_closing = false;
    m_animating = true;
    AddEventFlags(kMouseEvents);
}

void SliderPopUp::Close(OpalAnimation::DisplayObject* slider)
{
    if (slider != nullptr)
        slider->SetMouseVisible(false);
    m_closing = true;
    m_animating = true;
    RemoveEventFlags(kMouseEvents);
}

void SliderPopUp::Toggle(OpalAnimation::DisplayObject* slider)
{
    if (m_closing)
        Open(slider);
    else
        Close(slider);
}

void SliderPopUp::Reset(OpalAnimation::DisplayObject* slider)
{
    // Close leaves m_animating set, so the next Update still writes alpha 0 and scale 0.2 to the
    // slider.
    m_openness = 0.0f;
    Close(slider);
}

// Passes 1 before settling: t = 0.5 gives about 1.088, which Update turns into a scale of about
// 1.07.
float SliderPopUp::BackOut(float t)
{
    const float u = t - 1.0f;
    return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}

void SliderPopUp::Update(float dt, OpalAnimation::DisplayObject* slider)
{
    if (!m_animating)
        return;
    // A zero duration snaps to the end at once.
    const float step = m_duration > 0.0f ? dt / m_duration : 1.0f;
    if (m_closing && m_openness > 0.0f)
        m_openness -= step;
    else if (!m_closing && m_openness < 1.0f)
        m_openness += step;
    // Landing exactly on 0 or 1 is what lets the equality test below end the animation.
    m_openness = std::clamp(m_openness, 0.0f, 1.0f);
    if (slider != nullptr) {
        slider->SetAlpha(m_openness);
        const float scale = 0.2f + 0.8f * BackOut(m_openness);
        slider->SetScaleX(scale);
        slider->SetScaleY(scale);
    }
    if (m_openness == 0.0f || m_openness == 1.0f)
        m_animating = false;
    // From here on a press lands where the slider is drawn at its full size.
    if (!m_animating && !m_closing && slider != nullptr)
        Opal::LogPrintf("GAME: slider ready: %s", slider->GetName().c_str());
}

void SliderPopUp::MouseDown(int x, int y, int button)
{
    m_owner->OnOpenMouseDown(x, y, button);
}

void SliderPopUp::MouseWheel(int steps)
{
    m_owner->OnOpenMouseWheel(steps);
}
