/*
 * Constructs the creators of the two movie clip classes on the first call; later calls add
 * nothing.
 */
#include "sources/opal/Animation/Movie/RegisterMovieClips.h"

#include "sources/opal/Animation/DisplayObject/DisplayObjectCreator.h"
#include "sources/opal/Animation/Movie/MovieClip1.h"
#include "sources/opal/Animation/Movie/MovieClip2.h"

namespace OpalAnimation {

void RegisterMovieClips()
{
    // MovieClip1 goes by the name without a digit.
    static const CDisplayObjectConcreteCreator<MovieClip1> movieClip1("MovieClip", 0);
    static const CDisplayObjectConcreteCreator<MovieClip2> movieClip2("MovieClip2", 0);
}

}  // namespace OpalAnimation
