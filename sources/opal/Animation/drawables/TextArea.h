#pragma once

// Text in a rectangle: a TextArea wraps its text into the box, a Label
// (Label.h) draws it on one line. The text is literal or comes by id from
// the library's strings; it is drawn in a library font and a colour, aligned
// horizontally (-1 left, 0 centre, 1 right) and vertically (-1 top, 0 middle,
// 1 bottom), may shrink to fit ("auto_scale"), may be revealed progressively
// and may carry colour escapes (a colour between two '^').
//
// The reveal value is animation value 0 of the state: -1 shows the whole
// text, v > -0.01 the first trunc(n x v) of its n code points. Registered as
// "TextArea". Measurements are kept in a TextMeasure and the fitted scale is
// kept until text, font, size or configured scale change.

#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/drawables/TextMeasure.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
// The static creator below builds and destroys text areas, which own fonts.
#include "sources/opal/font/Font.h"

namespace Opal {
class Font;
}

namespace OpalAnimation {

class TextArea : public DisplayObject {
public:
    TextArea();
    TextArea(const TextArea& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // Written as a "TextArea" element by both classes.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    // Takes the handle; the font name is left as it is.
    void SetFont(const Opal::SharedItem<Opal::Font>& handle) override;
    KString GetTypeName() const override { return "TextArea"; }
    void EvaluateLayout(bool recursive) override;
    // "text_x", "text_y", "text_width", "text_height" (exact names): the
    // text rectangle.
    bool HasValue(const KString& valueName) override;
    float GetValue(const KString& valueName) override;

    virtual void SetTextAnim(float value) { SetAnimationValue(0, value); }
    virtual float GetTextAnim() const { return GetAnimationValue(0); }
    virtual KString GetText() const { return text; }
    virtual void SetText(const KString& value);
    virtual Opal::SharedItem<Opal::Font> GetFont() const { return font; }
    virtual KString GetFontName() const { return font_name; }
    virtual void SetFontName(const KString& value) { font_name = value; }
    virtual Opal::Color GetColor() const { return color; }
    virtual void SetTextColor(const Opal::Color& value) { color = value; }
    virtual KString GetTextId() const { return text_id; }
    // With a library that has strings, the text becomes the string of the id.
    virtual void SetTextId(const KString& id, Opal::ObjectLibrary* library);
    virtual float GetTextScale() const { return text_scale; }
    virtual void SetFontScale(float value);
    virtual bool GetAutoScale() const { return auto_scale; }
    virtual void SetAutoScale(bool flag) { auto_scale = flag; }
    virtual void SetVAlign(int value) { v_align = value; }
    virtual int GetVAlign() const { return v_align; }
    virtual void SetHAlign(int value) { h_align = value; }
    virtual int GetHAlign() const { return h_align; }
    // Where the text lies in local coordinates; empty without a font or at
    // a scale of about 0 or below.
    virtual Opal::RectF GetTextRect();
    // The size (x wide, y high) the whole shown text (GetText, without its
    // colour escapes) takes as Draw lays it out, in local units at the text
    // scale; zero without a font or at a scale that hides the text. A text
    // area wraps at its width and stacks the lines: the width is the line's
    // when it does not wrap, else the wrapping width or, when a word is
    // wider, that word's. Draw shows it whole when it is within width x
    // height and clips the rest. A label takes one line (Label).
    virtual Opal::Vector2 GetNeededSize();

    const KString& GetPlainText() const { return plain_text; }
    // Whether the text holds colour escapes ("^RRGGBB^"): only such a text
    // is drawn through the escape parser.
    bool HasColorCodes() const { return has_color_codes; }
    // How many wrapped measurements have been taken (the cache's count).
    int MeasurementCount() const { return measure.Measured(); }

    // The text as revealed by the typewriter value.
    std::string DisplayedText() const;

protected:
    // The text, its font, colour, alignment and scales; the measurement
    // caches stay, as each of their entries is keyed by what it measured.
    void RestoreOwnState(const DisplayObject& source) override;
    const std::type_info& RestorableType() const override { return typeid(TextArea); }
    // Sets the font and the drawing colour; false without a font or when
    // the scale hides the text.
    bool BeginText(Opal::Graphics* graphics);
    bool ScaleHidesText() const { return text_scale < 0.01f; }
    Opal::Font* FontObject() const { return font.Get(); }

    KString text;
    KString plain_text;
    KString text_id;
    int h_align = 0;
    int v_align = 0;
    Opal::SharedItem<Opal::Font> font;
    KString font_name;
    Opal::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool auto_scale = false;
    float text_scale = 1.0f;
    float font_scale = 1.0f;
    float line_extra_spacing = 0.0f;
    bool has_color_codes = false;
    bool debug = false;
    TextMeasure measure;

private:
    void ParseAlign(const KString& value);
    void ApplyFontOverrides(const Opal::DOMNodeIterator& node);
    float FitScale();
    float HeightFit(float F);
    float WordFit(float F) const;

    // The fitted scale and what it was fitted for.
    struct Fit {
        Opal::Font* font = nullptr;
        std::string text;
        float width = 0.0f, height = 0.0f, fontScale = 0.0f, scale = 1.0f;
        bool valid = false;
    } fit;
};

// Documents create TextArea by the name "TextArea".
static const OpalAnimation::CDisplayObjectConcreteCreator<TextArea> kTextAreaCreator("TextArea", 0);

}  // namespace OpalAnimation
