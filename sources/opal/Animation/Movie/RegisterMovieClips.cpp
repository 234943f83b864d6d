#include "sources/opal/Animation/Movie/RegisterMovieClips.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"
#include "sources/opal/Animation/Movie/MovieClip1.h"

namespace OpalAnimation {

void RegisterMovieClips()
{
    static const CDisplayObjectConcreteCreator<MovieClip1> movieClip1("MovieClip", 0);
}

}  // namespace OpalAnimation
