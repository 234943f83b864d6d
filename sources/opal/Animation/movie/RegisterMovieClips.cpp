/*
 * Registers both movie-clip types through creator objects that are built on demand.
 */
#include "sources/opal/Animation/movie/RegisterMovieClips.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/movie/MovieClip1.h"
#include "sources/opal/Animation/movie/MovieClip2.h"

namespace OpalAnimation {

void RegisterMovieClips()
{
    // Function-local statics are constructed on the first call only, which makes repeated calls
    // harmless.
    static const CDisplayObjectConcreteCreator<MovieClip1> movieClip1("MovieClip", 0);
    static const CDisplayObjectConcreteCreator<MovieClip2> movieClip2("MovieClip2", 0);
}

}  // namespace OpalAnimation
