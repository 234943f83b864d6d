/*
 * Restarts a named scene on a skeletal movie whenever its track reports an interruption. Start
 * finds the movie and refuses to run without one or without a scene; Update then polls the track
 * state and keeps reporting that it is running.
 */
#include "sources/opal/Animation/spine/MutatorSpineLoop.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/spine/SpineMovie.h"

bool MutatorSpineLoop::Start()
{
    if (target == nullptr)
        return false;
    OpalAnimation::DisplayObject* found = target->IsA("SpineMovie") ? target : target->FindChildOfType("SpineMovie");
    // A failed search gives null, which the cast passes through to the check below.
    movie = dynamic_cast<OpalAnimation::SpineMovie*>(found);
    return movie != nullptr && !scene.empty();
}

int MutatorSpineLoop::Update(float)
{
    if (movie != nullptr && movie->GetTrackState() == OpalAnimation::kSpineTrackInterrupted)
        (void)movie->GotoAndPlay(scene, 0.0f, 0);
    return OpalAnimation::kMutatorRunning;
}

void MutatorSpineLoop::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    OpalAnimation::ReadMutatorAttributes(node, {{"scene", &scene}});
}

void MutatorSpineLoop::WriteDOM(Opal::DOMWriter*) const {}

KString MutatorSpineLoop::Describe() const
{
    return Opal::FormatString("{MutatorSpineLoop scene : %s}", scene.c_str());
}
