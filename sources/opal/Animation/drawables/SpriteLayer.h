#pragma once

// A plain container that may take its whole content from a layer file, so
// that part of a screen lives in a file of its own. It draws nothing itself
// and is not hit by the pointer (its children are). Registered as "Layer".
//
// A layer file is a document whose first top-level "Layer" element is read
// as this layer's element; its "path" may name a further layer file. A file
// that names itself, directly or through others, is refused by the open
// document scope (one ERROR line) and leaves that layer empty.
//
// Child display objects stand inside a "Layout" child element; geometry
// attributes ("width", "height", "position", "size", "rect") drop the
// default layout statements they would fight with.

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class SpriteLayer : public DisplayObject {
public:
    static constexpr const char* kDefaultLayout = "width=parent.width,height=parent.height";

    SpriteLayer();
    SpriteLayer(const SpriteLayer&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    KString GetTypeName() const override { return "Layer"; }

    // Resets the layer (children deleted, name "_root", position 0,0, the
    // default layout), then reads the file's first "Layer" element. A file
    // that cannot be read or parsed is logged and leaves the layer reset.
    void OpenLayerFile(const KString& path, Opal::ObjectLibrary* library);
    // Scales and places the layer to cover its parent keeping its aspect
    // ratio; a clamp stops the overflow on that axis. Nothing without a
    // parent or for a zero size (the scale is left as it is).
    void FitContent(bool clampHeight, bool clampWidth);

private:
    void ResetContent();
};

// Documents create SpriteLayer by the name "Layer".
static const OpalAnimation::CDisplayObjectConcreteCreator<SpriteLayer> kSpriteLayerCreator("Layer", 0);

}  // namespace OpalAnimation
