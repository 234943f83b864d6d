#pragma once

// "Fade": covers the screen with a colour whose alpha rises (out) or falls
// (in) by a fixed step per tick. A part completes on the first tick after a
// frame has been drawn at its target, so the fully covered and the fully clear
// frames are always drawn once: with the step 0.04, on the 26th tick when a
// frame follows every tick.

#include "engine/math/Color.h"
#include "sources/opal/Animation/transitions/TransitionWidget.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"

namespace Transitions {

class TransitionFade : public TransitionWidget {
public:
    // What the registry makes: step 0.04, black.
    TransitionFade() : TransitionFade(0.04f, Opal::Color(0.0f, 0.0f, 0.0f, 1.0f)) {}
    TransitionFade(float step, const Opal::Color& colour);

    void Draw(Opal::Graphics* graphics) override;
    void Tick() override;
    bool TransitionIn() override;
    bool TransitionOut() override;

    int GetState() const { return state; }
    float GetCover() const { return cover; }

private:
    int state = kTransitionIdle;
    float step;
    float cover = 0.0f;
    Opal::Color colour;
    bool reached = false;  // the cover has been drawn at its target since the part began
};

// Documents create TransitionFade by the name "Fade".
static const Transitions::TTransitionConcreteCreator<TransitionFade> kTransitionFadeCreator("Fade", 0);

}  // namespace Transitions
