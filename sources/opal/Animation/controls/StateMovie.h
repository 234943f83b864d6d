#pragma once

// The state movies of buttons and check boxes: children found by tag that
// are shown one at a time, each playing a scene named after the state. A
// child that is a movie clip (type "MovieClipBase") is asked to play; any
// other child is only shown.

#include <initializer_list>

#include "engine/system/KString.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace OpalAnimation {
class MovieClip;
}

namespace Opal {

// The first object of the subtree below `root` carrying every tag; none when
// no object does. Tags compare without regard to ASCII case.
OpalAnimation::DisplayObject* FindTaggedMovie(OpalAnimation::DisplayObject* root,
                                              std::initializer_list<const char*> tags);
// The object as a movie clip when it is one, else none.
OpalAnimation::MovieClip* AsMovieClip(OpalAnimation::DisplayObject* object);
// The blend time a state change hands the clip: none while it is stopped.
float StateBlendTime(OpalAnimation::MovieClip* clip, float blendTime);

}  // namespace Opal
