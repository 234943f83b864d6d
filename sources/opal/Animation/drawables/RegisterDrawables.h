#pragma once

// Registers the drawing display-object classes of this component with the
// creator registry (DisplayObjectCreator.h): "Sprite", "Slice9", "TextArea",
// "Label", "FillRect", "Layer", "ColorLayer", "ProgressBar", "FlowPanel" and
// "CustomDrawLayer". Call once at start-up, after
// RegisterAnimationDisplayObjects and before documents are read (calling
// again changes nothing).

namespace OpalAnimation {

void RegisterDrawables();

}  // namespace OpalAnimation
