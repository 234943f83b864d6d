#pragma once

// The pop-up part shared by the game's compound sliders ("SliderOnButton",
// "SliderOnNumber"): a slider that opens on demand with a short back-out
// pop (alpha 0 -> 1, scale 0.2 -> 1 with a slight overshoot) and closes
// again. While open it listens to the application's mouse events and hands
// them to its owner, which decides whether a press lies outside and closes.
// The listener is its own object so that the application's MouseDown and
// MouseWheel never mix with the widget operations of the same names.

#include "sources/opal/shell/EventListener.h"

namespace OpalAnimation {
class DisplayObject;
}

class SliderPopUpOwner {
public:
    virtual ~SliderPopUpOwner() = default;
    // Application mouse events, heard only while open.
    virtual void OnOpenMouseDown(int x, int y, int button) = 0;
    virtual void OnOpenMouseWheel(int steps) { (void)steps; }
};

class SliderPopUp : private Opal::EventListener {
public:
    // Registers with the application's listeners (mask 0).
    explicit SliderPopUp(SliderPopUpOwner* owner);
    // The timing and state of `other`, listening for `owner`.
    SliderPopUp(SliderPopUpOwner* owner, const SliderPopUp& other);

    // The slider becomes (or stops being) mouse-visible and the pop runs
    // from the current openness; an open pop-up hears the mouse.
    void Open(OpalAnimation::DisplayObject* slider);
    void Close(OpalAnimation::DisplayObject* slider);
    void Toggle(OpalAnimation::DisplayObject* slider);
    // Closed at once in state, with one frame left to show it.
    void Reset(OpalAnimation::DisplayObject* slider);
    // Advances the pop and shows it on the slider (which may be null). The
    // step that ends an opening logs "GAME: slider ready: <slider's name>":
    // the slider then takes presses at its full size.
    void Update(float dt, OpalAnimation::DisplayObject* slider);

    bool IsClosing() const { return m_closing; }
    bool IsAnimating() const { return m_animating; }
    float GetOpenness() const { return m_openness; }
    float GetDuration() const { return m_duration; }

    // The back-out easing (overshoot 1.70158) of t in 0..1.
    static float BackOut(float t);

private:
    // The listener's own per-step call stays as it is; Update above is the
    // pop's.
    using Opal::EventListener::Update;
    void MouseDown(int x, int y, int button) override;
    void MouseWheel(int steps) override;

    SliderPopUpOwner* m_owner;  // not owned: the control that holds this
    bool m_animating = false;
    float m_openness = 0.0f;
    float m_duration = 0.2f;
    bool m_closing = true;
};
