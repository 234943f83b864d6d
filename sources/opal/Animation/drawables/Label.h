#pragma once

// A text on one line, aligned in its rectangle (see TextArea.h). Registered
// as "Label"; a Label is not IsA "TextArea" and is written as a "TextArea"
// element. With "auto_scale" the line shrinks to fit its box (never beyond
// its font scale), refitted at each layout and each new text, so a counter
// the code rewrites stays inside its box.

#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class Label : public TextArea {
public:
    Label();
    Label(const Label&) = default;

    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "Label"; }
    bool IsA(const KString& type) const override;
    void SetText(const KString& value) override;
    // Fits the line into the width and the line height into the height.
    void EvaluateLayout(bool recursive) override;
    Opal::RectF GetTextRect() override;
    // The line's width and the font's line height at the text scale; Draw
    // clips nothing, so a longer text runs past the box.
    Opal::Vector2 GetNeededSize() override;

protected:
    // With "auto_scale", the text scale that fits the line into the box.
    void FitLine();
    // Adds no fields: TextArea's restore covers it.
    const std::type_info& RestorableType() const override { return typeid(Label); }
};

// Documents create Label by the name "Label".
static const OpalAnimation::CDisplayObjectConcreteCreator<Label> kLabelCreator("Label", 0);

}  // namespace OpalAnimation
