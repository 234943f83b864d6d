#pragma once

// The stage adaptor of the skeletal runtime's movie (OpalAnimation::
// SpineMovie): what a building asks of an animated stage, forwarded to the
// movie, whose track-0 "complete" events it reports. It takes the movie's
// one listener while it lives. MakeStageMovie makes one for every SpineMovie
// stage unless another factory is installed (StageMovie.h).

#include "game/town/StageMovie.h"
#include "sources/opal/Animation/spine/SpineTypes.h"

namespace OpalAnimation {
class SpineMovie;
}

class SpineStageMovie : public StageMovie, public OpalAnimation::SpineMovieListener {
public:
    explicit SpineStageMovie(OpalAnimation::SpineMovie* movie);
    ~SpineStageMovie() override;
    SpineStageMovie(const SpineStageMovie&) = delete;
    SpineStageMovie& operator=(const SpineStageMovie&) = delete;

    bool Play(const KString& animation) override;
    void SetLoop(const KString& animation, bool loop) override;
    void SetDefaultMix(float seconds) override;
    void SetMix(const KString& from, const KString& to, float seconds) override;
    void ResetPose() override;
    // The bounds of what the movie drew last; empty before it was drawn.
    Opal::RectF GetSkeletonBounds() override;
    void SetListener(StageMovieListener* listener) override { m_listener = listener; }

    void OnAnimationComplete(OpalAnimation::SpineMovie* movie, int track, int loops) override;

private:
    OpalAnimation::SpineMovie* m_movie;  // the stage object, not owned
    StageMovieListener* m_listener = nullptr;
};

// The adaptor of a SpineMovie stage; none for any other object.
std::unique_ptr<StageMovie> MakeSpineStageMovie(OpalAnimation::DisplayObject* stage);
