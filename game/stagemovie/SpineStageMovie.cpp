/*
 * Passes a stage's calls on to a skeletal movie and turns the movie's completion callback into the
 * stage's own. The movie has one listener slot, which this adaptor takes while a stage listener is
 * set and gives up only if it still holds it. Make builds an adaptor once the stage object proves
 * to be of the right type.
 */
#include "game/stagemovie/SpineStageMovie.h"

#include "sources/opal/Animation/spine/SpineMovie.h"

SpineStageMovie::~SpineStageMovie()
{
    // Another listener may have taken the slot since, and it must stay.
    if (m_movie != nullptr && m_movie->GetListener() == this)
        m_movie->SetListener(nullptr);
}

bool SpineStageMovie::Play(const KString& animation)
{
    return m_movie->GotoAndPlay(animation, 0.0f, 0);
}

void SpineStageMovie::SetLoop(const KString& animation, bool loop)
{
    m_movie->SetLoop(animation, loop);
}

void SpineStageMovie::SetDefaultMix(float seconds)
{
    m_movie->SetDefaultMix(seconds);
}

void SpineStageMovie::SetMix(const KString& from, const KString& to, float seconds)
{
    m_movie->SetMix(from, to, seconds);
}

void SpineStageMovie::ResetPose()
{
    m_movie->ResetPose();
}

Opal::RectF SpineStageMovie::GetSkeletonBounds()
{
    return m_movie->GetBounds();
}

void SpineStageMovie::SetListener(StageMovieListener* listener)
{
    m_listener = listener;
    if (listener != nullptr)
        m_movie->SetListener(this);
    else if (m_movie->GetListener() == this)
        m_movie->SetListener(nullptr);
}

void SpineStageMovie::OnAnimationComplete(OpalAnimation::SpineMovie*, int, int)
{
    // Track and loop numbers are dropped; the stage listener gets just the adaptor.
    if (m_listener != nullptr)
        m_listener->OnStageAnimationComplete(this);
}

std::unique_ptr<StageMovie> SpineStageMovie::Make(OpalAnimation::DisplayObject* stage)
{
    if (stage == nullptr || !stage->IsA("SpineMovie"))
        return nullptr;
    auto* movie = dynamic_cast<OpalAnimation::SpineMovie*>(stage);
    if (movie == nullptr)
        return nullptr;
    return std::make_unique<SpineStageMovie>(movie);
}

void InstallSpineStageMovies()
{
    SetStageMovieFactory(&SpineStageMovie::Make);
}
