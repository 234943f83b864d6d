#pragma once

// The town's skeletal stages are skeletal movies: this adaptor lets a
// building drive a SpineMovie through the town's seam (game/town/
// StageMovie.h). It forwards plays, loops, mixes and pose resets to the
// movie, gives the movie's bounds, and reports the completion of any of the
// movie's tracks to the stage listener while one is set (it is then the
// movie's one listener). It borrows the movie, which must outlive it.
//
// InstallSpineStageMovies sets the factory that makes one for every stage
// object that is a SpineMovie. Update thread only.

#include <memory>

#include "game/town/StageMovie.h"
#include "sources/opal/Animation/spine/SpineTypes.h"

namespace OpalAnimation {
class DisplayObject;
class SpineMovie;
}  // namespace OpalAnimation

class SpineStageMovie : public StageMovie, public OpalAnimation::SpineMovieListener {
public:
    explicit SpineStageMovie(OpalAnimation::SpineMovie* movie) : m_movie(movie) {}
    // Stops listening to the movie.
    ~SpineStageMovie() override;

    bool Play(const KString& animation) override;
    void SetLoop(const KString& animation, bool loop) override;
    void SetDefaultMix(float seconds) override;
    void SetMix(const KString& from, const KString& to, float seconds) override;
    void ResetPose() override;
    Opal::RectF GetSkeletonBounds() override;
    void SetListener(StageMovieListener* listener) override;

    void OnAnimationComplete(OpalAnimation::SpineMovie* movie, int track, int loops) override;

    // An adaptor for a stage that is a SpineMovie; none for other objects.
    static std::unique_ptr<StageMovie> Make(OpalAnimation::DisplayObject* stage);

private:
    OpalAnimation::SpineMovie* m_movie;  // borrowed
    StageMovieListener* m_listener = nullptr;
};

// Installs SpineStageMovie::Make as the town's stage factory.
void InstallSpineStageMovies();
