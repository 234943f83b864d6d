/*
 * Fades one colour over the screen. Tick moves the cover, and Draw records in `reached` whether
 * the clamped alpha it filled with was exactly the target, so a part can finish only on a tick
 * that follows such a draw.
 */
#include "sources/opal/Animation/transitions/TransitionFade.h"

#include <algorithm>

#include "sources/opal/Animation/transitions/TransitionCover.h"

namespace Transitions {

TransitionFade::TransitionFade(float fadeStep, const Opal::Color& fadeColour) : step(fadeStep), colour(fadeColour) {}

bool TransitionFade::TransitionOut()
{
    cover = 0.0f;
    state = kTransitionCovering;
    reached = false;
    return true;
}

bool TransitionFade::TransitionIn()
{
    cover = 1.0f;
    state = kTransitionUncovering;
    reached = false;
    return true;
}

void TransitionFade::Draw(Opal::Graphics* graphics)
{
    const float drawn = FillCover(graphics, colour, cover);
    if (state == kTransitionUncovering)
        reached = drawn == 0.0f;
    else if (state == kTransitionCovering)
        reached = drawn == 1.0f;
}

void TransitionFade::Tick()
{
    if (state == kTransitionUncovering) {
        cover -= step;
        // The cover may run below zero while no frame is drawn; FillCover clamps it, so the drawn
        // alpha still equals 0 exactly.
        if (cover < 0.0f && reached) {
            cover = 0.0f;
            state = kTransitionIdle;
            ReportComplete();
        }
    } else if (state == kTransitionCovering) {
        if (cover >= 1.0f && reached) {
            cover = 1.0f;
            state = kTransitionIdle;
            ReportComplete();
            return;  // the listener may have let go of the widget
        }
        // Raised after the test, so a cover arriving at 1 waits for a draw.
        cover = std::min(cover + step, 1.0f);
    }
}

}  // namespace Transitions
