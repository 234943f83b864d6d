#pragma once

// "Wait": the out part fades in the library's loading layout
// ("GameplayTransitionLayout", the library's own object, shown while the
// widget lives and handed back untouched) with the animation
// "GameplayTransitionAnimation" (a copy of that mutator list, run on the
// widget), waits until the listener reports that the next screen is ready,
// then fades to black over it. The in part draws nothing of its own: it
// completes after about 26 ticks. Without a listener the out part waits for
// ever; without the library objects it shows nothing before the black cover.

#include "engine/math/Color.h"
#include "sources/opal/Animation/transitions/TransitionWidget.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"

namespace Transitions {

class TransitionWait : public TransitionWidget {
public:
    // Phases of the out part.
    enum Phase : int {
        kPhaseReset = 0,     // alpha and cover back to 0
        kPhaseLayoutIn = 1,  // the layout fades in with the widget
        kPhaseWaiting = 2,   // until the listener is ready
        kPhaseBlackIn = 3,   // the black cover fades in over the layout
        kPhaseDone = 4,      // reports completion
    };

    TransitionWait();
    // Lets go of the library's layout when it is still shown.
    ~TransitionWait() override;

    void Draw(Opal::Graphics* graphics) override;
    void Render(Opal::Graphics* graphics) override;
    void Tick() override;
    bool TransitionIn() override;
    bool TransitionOut() override;

    int GetState() const { return state; }
    int GetPhase() const { return phase; }
    float GetCover() const { return cover; }

private:
    // Raises the cover by a step (at most 1) after checking whether it has
    // been drawn at 1; true when it had.
    bool CoverReached();
    void ShowLibraryLayout();

    int state = kTransitionIdle;
    int phase = kPhaseReset;
    float step = 0.04f;
    float cover = 0.0f;
    Opal::Color colour{0.0f, 0.0f, 0.0f, 1.0f};
    bool reached = false;
};

// Documents create TransitionWait by the name "Wait".
static const Transitions::TTransitionConcreteCreator<TransitionWait> kTransitionWaitCreator("Wait", 0);

}  // namespace Transitions
