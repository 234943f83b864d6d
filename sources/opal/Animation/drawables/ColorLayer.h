#pragma once

// A flat coloured rectangle, the whole game area unless its element gives a
// "rect". Its element carries only "color", "rect", "tags" and "layout": no
// state attributes, name or children. Registered as "ColorLayer".

#include "engine/math/Rect.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "engine/math/Color.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class ColorLayer : public DisplayObject {
public:
    ColorLayer();
    ColorLayer(const ColorLayer&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // Fills `rect` in the colour times the world colour; the object's own
    // size plays no part.
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "ColorLayer"; }

    Opal::Color GetColor() const { return color; }
    void SetColor(const Opal::Color& value) { color = value; }
    Opal::RectD GetRect() const { return rect; }
    void SetRect(const Opal::RectD& value) { rect = value; }

private:
    Opal::Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Opal::RectD rect{0, 0, 0, 0};
};

// Documents create ColorLayer by the name "ColorLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<ColorLayer> kColorLayerCreator("ColorLayer", 0);

}  // namespace OpalAnimation
