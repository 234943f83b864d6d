#pragma once

// What a building asks of a stage that plays skeletal animations ("appear",
// "idle", "disappear"): the one seam between the town and the skeletal
// animation runtime. A building asks MakeStageMovie for an adaptor of each of
// its stage objects; an object that is no skeletal movie gets none and is
// only shown and hidden.
//
// Without a factory installed, a SpineMovie stage gets the runtime's adaptor
// (SpineStageMovie.h); tests install tests/support/game/ScriptedStageMovie.h.
//
// Update thread only.

#include <memory>

#include "engine/math/Rect.h"
#include "engine/system/KString.h"

namespace OpalAnimation {
class DisplayObject;
}

class StageMovie;

class StageMovieListener {
public:
    virtual ~StageMovieListener() = default;
    // An animation of the movie played to its end (a looping one at the end
    // of each pass).
    virtual void OnStageAnimationComplete(StageMovie* movie) = 0;
};

class StageMovie {
public:
    virtual ~StageMovie() = default;
    // Starts the animation on the first track now; false (the movie logs
    // it) when the movie has no animation of that name.
    virtual bool Play(const KString& animation) = 0;
    virtual void SetLoop(const KString& animation, bool loop) = 0;
    virtual void SetDefaultMix(float seconds) = 0;
    virtual void SetMix(const KString& from, const KString& to, float seconds) = 0;
    // Applies the current animation state to the skeleton at once.
    virtual void ResetPose() = 0;
    // The skeleton's bounds in the movie object's local coordinates.
    virtual Opal::RectF GetSkeletonBounds() = 0;
    // Borrowed; null stops the reports.
    virtual void SetListener(StageMovieListener* listener) = 0;
};

// The adaptor for a stage object, or none when it is no skeletal movie. The
// adaptor borrows the object, which must outlive it.
using StageMovieFactory = std::unique_ptr<StageMovie> (*)(OpalAnimation::DisplayObject* stage);
// Null restores the runtime's adaptor.
void SetStageMovieFactory(StageMovieFactory factory);
std::unique_ptr<StageMovie> MakeStageMovie(OpalAnimation::DisplayObject* stage);
