#pragma once

// A transition that fades a colour over a fixed time (a part lasts
// `duration` seconds whatever its scene's length) and draws a skeletal movie
// of the application's library on top, scaled to cover the game area: the
// movie plays "TransitionOut" while the screen is covered and "TransitionIn"
// while it is uncovered. The library keeps owning the movie; the transition
// plays the library's own object, which goes on playing while the widget
// lives. Without such a movie it only fades. It reports completion on every
// tick once its part has ended, until the listener removes it.

#include "engine/math/Color.h"
#include "engine/system/KString.h"
#include "sources/opal/Animation/transitions/TransitionWidget.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"

namespace OpalAnimation {
class SpineMovie;
}

namespace Transitions {

class TransitionSpine : public TransitionWidget {
public:
    TransitionSpine(const KString& movieName, float duration, const Opal::Color& colour);

    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    void Tick() override;
    bool TransitionIn() override;
    bool TransitionOut() override;

    int GetState() const { return state; }
    float GetCover() const { return cover; }
    OpalAnimation::SpineMovie* GetMovie() const { return movie; }
    // The scale that makes the movie cover the game area: the larger of the
    // two ratios of area to movie size; 1 for a movie without size.
    float GetMovieScale() const;

private:
    void Start(int newState, float newCover, const char* scene);

    int state = kTransitionIdle;
    float duration;
    float cover = 0.0f;
    Opal::Color colour;
    OpalAnimation::SpineMovie* movie = nullptr;  // the library's
};

// "Plant": the leaves of "Fadder1" (on every sixth screen change "Fadder2")
// over a dark green cover, half a second per part, with the leaves' sounds.
// The exit half of a change counts it and the enter half picks the movie for
// the next change: when every change uses "Plant", changes 7, 13, 19 and so
// on play "Fadder2".
class TransitionPlant : public TransitionSpine {
public:
    TransitionPlant();

    bool TransitionIn() override;
    bool TransitionOut() override;

    // The changes counted since the program started (or the last reset).
    static int GetChangeCount();
    static bool IsAlternate();
    // Back to the first change (a test's fresh start).
    static void ResetChangeCount();
};

// Documents create TransitionPlant by the name "Plant".
static const Transitions::TTransitionConcreteCreator<TransitionPlant> kTransitionPlantCreator("Plant", 0);

}  // namespace Transitions
