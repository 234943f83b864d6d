#pragma once

// Registers the display-object classes of the animation layer with the
// creator registry (DisplayObjectCreator.h): "DisplayObject", the plain node
// that groups children. Later classes of this layer add their line here;
// every other layer keeps one function of its own. Call once at start-up,
// before documents are read (calling again changes nothing).

namespace OpalAnimation {

void RegisterAnimationDisplayObjects();

}  // namespace OpalAnimation
