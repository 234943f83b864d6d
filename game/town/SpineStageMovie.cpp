/*
 * Connects a borrowed SpineMovie to the stage interface: calls go down to the movie, and its
 * track-0 completions come back up through OnAnimationComplete to whichever listener is set.
 */
#include "game/town/SpineStageMovie.h"

#include "sources/opal/Animation/spine/SpineMovie.h"

SpineStageMovie::SpineStageMovie(OpalAnimation::SpineMovie* movie) : m_movie(movie)
{
    m_movie->SetListener(this);
}

SpineStageMovie::~SpineStageMovie()
{
    // An adaptor made later for the same movie has taken over the listener slot; clearing it here
    // would silence that one.
    if (m_movie->GetListener() == this)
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

void SpineStageMovie::OnAnimationComplete(OpalAnimation::SpineMovie* movie, int track, int)
{
    if (movie == m_movie && track == 0 && m_listener != nullptr)
        m_listener->OnStageAnimationComplete(this);
}

std::unique_ptr<StageMovie> MakeSpineStageMovie(OpalAnimation::DisplayObject* stage)
{
    // The cast gives null for a null stage as well as for another kind of object.
    auto* movie = dynamic_cast<OpalAnimation::SpineMovie*>(stage);
    return movie != nullptr ? std::make_unique<SpineStageMovie>(movie) : nullptr;
}
