#pragma once

// A rectangle filled with one colour and outlined with another (both
// transparent by default, so nothing is drawn until a colour is given).
// Registered as "FillRect".
//
// Until its element gives it a geometry of its own ("position", "size",
// "rect", "x", "y", "width", "height") or a "layout", it covers its parent:
// its layout is "x=0,y=0,width=parent.width,height=parent.height" and Init
// sizes it to the parent less its own position.

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "engine/math/Color.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class FillRect : public DisplayObject {
public:
    FillRect();
    FillRect(const FillRect&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The state attributes and the two colours (properties, tags and layout
    // are not written), then the children.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // The fill, then the outline, each times the world colour and each only
    // when its own alpha is not 0.
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "FillRect"; }
    void Init() override;

    virtual Opal::Color GetBgColor() const { return bgcolor; }
    virtual void SetBgColor(const Opal::Color& color) { bgcolor = color; }
    virtual Opal::Color GetOutlineColor() const { return outlinecolor; }
    virtual void SetOutlineColor(const Opal::Color& color) { outlinecolor = color; }
    virtual bool GetFillParent() const { return fill_parent; }
    virtual void SetFillParent(bool flag) { fill_parent = flag; }
    // Points the object at a parent that does not list it as a child (a
    // part drawn by its owner), then runs Init. The caller keeps ownership
    // and must not delete the parent first.
    virtual void AttachToParent(DisplayObject* owner);

private:
    Opal::Color bgcolor{0.0f, 0.0f, 0.0f, 0.0f};
    Opal::Color outlinecolor{0.0f, 0.0f, 0.0f, 0.0f};
    bool fill_parent = true;
};

// Documents create FillRect by the name "FillRect".
static const OpalAnimation::CDisplayObjectConcreteCreator<FillRect> kFillRectCreator("FillRect", 0);

}  // namespace OpalAnimation
