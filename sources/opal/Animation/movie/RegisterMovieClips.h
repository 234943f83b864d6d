#pragma once

// Registers the movie clips with the creator registry (DisplayObjectCreator.h):
// "MovieClip" (the first format) and "MovieClip2" (the second). Call once at
// start-up before documents are read (calling again changes nothing).

namespace OpalAnimation {

void RegisterMovieClips();

}  // namespace OpalAnimation
