/*
 * Looks up tagged descendants and adapts them for callers that drive state animations. Lookups
 * report failure as null, which AsMovieClip accepts in turn, so the two can be chained without a
 * test between them.
 */
#include "sources/opal/Animation/controls/StateMovie.h"

#include "sources/opal/Animation/movie/MovieClip.h"

namespace Opal {

OpalAnimation::DisplayObject* FindTaggedMovie(OpalAnimation::DisplayObject* root,
                                              std::initializer_list<const char*> tags)
{
    if (root == nullptr)
        return nullptr;
    OpalAnimation::TagSet wanted;
    for (const char* tag : tags)
        wanted.insert(tag);
    OpalAnimation::DisplayObjectContainer::ObjectList found;
    root->GetChildrenByTags(wanted, found, OpalAnimation::kTagsAll, true);
    return found.empty() ? nullptr : found.front();
}

OpalAnimation::MovieClip* AsMovieClip(OpalAnimation::DisplayObject* object)
{
    // Both the type name and the C++ type must match.
    if (object == nullptr || !object->IsA("MovieClipBase"))
        return nullptr;
    return dynamic_cast<OpalAnimation::MovieClip*>(object);
}

float StateBlendTime(OpalAnimation::MovieClip* clip, float blendTime)
{
    // The clip is dereferenced at once, so callers test the result of AsMovieClip first.
    return clip->IsStopped() ? 0.0f : blendTime;
}

}  // namespace Opal
