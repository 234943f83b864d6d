/*
 * Reads, measures, fits and draws wrapped text. SetText keeps the raw text, its form without
 * colour escapes and the escape flag in step; measuring works on the stripped form, drawing on the
 * raw one. Two scales run through the code: font_scale is the configured one, text_scale the one
 * in use, which EvaluateLayout may lower to fit the box. Wrapping happens in unscaled units, at
 * the width divided by the scale, and results are multiplied back.
 */
#include "sources/opal/Animation/drawables/TextArea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/drawables/TextSource.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/font/TextMarkupCache.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/AppServices.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Gives null for a null library as well as for one that has no text source, so callers need just
// one test.
Opal::TextSource* TextSourceOf(Opal::ObjectLibrary* library)
{
    return dynamic_cast<Opal::TextSource*>(library);
}

// Code points U+1000..U+FFFF (but U+FEFF) wrap anywhere, so such words are
// not measured as unbreakable.
bool HasWideCodePoint(const std::string& word)
{
    for (std::size_t i = 0; i < word.size();) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        // The lead byte gives the length of the sequence. U+4E2D is stored as E4 B8 AD: E4 means 3
        // bytes and the code lies in the range, so the word counts as breakable. The length is at
        // least 1, so the loop ends on malformed bytes too.
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const uint32 code = KString::decodeUtf8Checked(word.c_str() + i, static_cast<long>(word.size() - i));
        if (code >= 0x1000 && code <= 0xFFFF && code != 0xFEFF)
            return true;
        i += length;
    }
    return false;
}

}  // namespace

TextArea::TextArea()
{
    AddTypeName("TextArea");
    SetLayout("width=parent.width,height=parent.height");
    if (Opal::AppServices* app = Opal::GetAppServices())
        if (Opal::Font* defaultFont = app->GetDefaultFont())
            font = Opal::SharedItem<Opal::Font>(defaultFont, false);
    SetAnimationValue(0, -1.0f);
}

// The measurement cache and the fitted scale are not copied, so a copy starts with empty ones. A
// new persistent field has to be added both here and in RestoreOwnState.
TextArea::TextArea(const TextArea& other)
    : DisplayObject(other),
      text(other.text),
      plain_text(other.plain_text),
      text_id(other.text_id),
      h_align(other.h_align),
      v_align(other.v_align),
      font(other.font),
      font_name(other.font_name),
      color(other.color),
      auto_scale(other.auto_scale),
      text_scale(other.text_scale),
      font_scale(other.font_scale),
      line_extra_spacing(other.line_extra_spacing),
      has_color_codes(other.has_color_codes),
      debug(other.debug)
{}

void TextArea::RestoreOwnState(const DisplayObject& source)
{
    // The cast is unchecked: the source must be a TextArea or derived from it.
    const auto& from = static_cast<const TextArea&>(source);
    text = from.text;
    plain_text = from.plain_text;
    text_id = from.text_id;
    h_align = from.h_align;
    v_align = from.v_align;
    font = from.font;
    font_name = from.font_name;
    color = from.color;
    auto_scale = from.auto_scale;
    text_scale = from.text_scale;
    font_scale = from.font_scale;
    line_extra_spacing = from.line_extra_spacing;
    has_color_codes = from.has_color_codes;
    debug = from.debug;
    DisplayObject::RestoreOwnState(source);
}

void TextArea::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    if (!node.IsValid())
        return;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "text")) {
            SetText(a.GetValue());
        } else if (NameIs(attributeName, "text_id")) {
            if (library != nullptr)
                SetTextId(a.GetValue(), library);
        } else if (NameIs(attributeName, "text_anim")) {
            SetTextAnim(a.AsFloat(0.0f));
        } else if (NameIs(attributeName, "align")) {
            ParseAlign(a.GetValue());
        } else if (NameIs(attributeName, "font")) {
            // The name is kept even when the library has no such font; the object then goes on
            // with the font it had.
            font_name = a.GetValue();
            if (Opal::TextSource* source = TextSourceOf(library))
                if (Opal::SharedItem<Opal::Font> named = source->GetFont(font_name))
                    SetFont(named);
        } else if (NameIs(attributeName, "color")) {
            color = Opal::ParseColor(a.GetValue());
        } else if (NameIs(attributeName, "font_scale")) {
            SetFontScale(a.AsFloat(0.0f));
        } else if (NameIs(attributeName, "auto_scale")) {
            SetAutoScale(a.AsBool(false));
        } else if (NameIs(attributeName, "line_extra_spacing")) {
            line_extra_spacing = a.AsFloat(0.0f);
        } else if (NameIs(attributeName, "debug")) {
            debug = a.AsBool(false);
        }
    }
    // Must follow the loop, because the overrides are laid over the font that the "font" attribute
    // may just have set.
    ApplyFontOverrides(node);
}

void TextArea::ParseAlign(const KString& value)
{
    std::vector<std::string> words;
    Opal::SplitString(value, words, ",; ");
    auto has = [&](const char* word) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return NameIs(w, word); });
    };
    // A bare number sets both axes, and a missing word falls back to it. "1" gives right and
    // bottom; "top,right" gives -1 and 1; "left" alone leaves v_align at 0, since atoi finds no
    // number in it.
    const int whole = std::atoi(value.c_str());
    h_align = has("left") ? -1 : has("center") ? 0 : has("right") ? 1 : whole;
    v_align = has("top") ? -1 : has("middle") ? 0 : has("bottom") ? 1 : whole;
}

// Font attributes on the element give the object a private copy of its
// font, owned by the shared record and deleted with its last handle.
void TextArea::ApplyFontOverrides(const Opal::DOMNodeIterator& node)
{
    Opal::Font* current = font.Get();
    if (current == nullptr)
        return;
    Opal::FontState state;
    state.CopyFrom(*current);
    state.ParseAttributes(node);
    // Attributes that change nothing keep the shared font, so ordinary elements need no clone.
    if (!(state != *current))
        return;
    // The new state goes to a clone because other objects may be drawing with the same library
    // font.
    Opal::Font* copy = current->Clone();
    if (copy == nullptr)
        return;
    copy->SetState(state);
    SetFont(Opal::SharedItem<Opal::Font>::MakeShared(copy));
}

void TextArea::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("TextArea");
    WriteCommonDOM(writer, nameKey);
    if (!font_name.empty())
        writer->WriteAttribute("font", font_name);
    // The id takes precedence over the text, which SetTextId looks up again on reading.
    if (!text_id.empty())
        writer->WriteAttribute("text_id", text_id);
    else if (!text.empty())
        writer->WriteAttribute("text", text);
    // Both words are written even if one axis is at its default, so -1 vertical with 0 horizontal
    // becomes "top,center", which ParseAlign reads back to the same pair.
    if (h_align != 0 || v_align != 0) {
        const char* vertical = v_align < 0 ? "top" : v_align == 0 ? "middle" : "bottom";
        const char* horizontal = h_align < 0 ? "left" : h_align == 0 ? "center" : "right";
        writer->WriteAttribute("align", KString(vertical) + "," + horizontal);
    }
    if (color != Opal::Color(1.0f, 1.0f, 1.0f, 1.0f)) {
        char value[64];
        std::snprintf(value, sizeof value, "%i,%i,%i,%i", color.GetRed(), color.GetGreen(), color.GetBlue(),
                      color.GetAlpha());
        writer->WriteAttribute("color", KString(value));
    }
    // Writes the configured scale, not text_scale, which may hold a fitted value that belongs to
    // the current box.
    if (std::fabs(font_scale - 1.0f) >= 0.01f)
        writer->WriteAttribute("font_scale", font_scale);
    if (auto_scale)
        writer->WriteAttribute("auto_scale", true);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

void TextArea::SetText(const KString& value)
{
    text = value;
    // One '^' is enough to set the flag. "^FF0000^Hi" keeps its escape in text while plain_text
    // becomes "Hi".
    has_color_codes = text.find('^') != KString::npos;
    plain_text = has_color_codes ? Opal::StripColorCodes(text) : text;
}

void TextArea::SetTextId(const KString& id, Opal::ObjectLibrary* library)
{
    text_id = id;
    if (Opal::TextSource* source = TextSourceOf(library))
        SetText(source->GetString(id));
}

void TextArea::SetFont(const Opal::SharedItem<Opal::Font>& handle)
{
    font = handle;
}

// Sets both scales, so an earlier fit is dropped until the next EvaluateLayout with auto_scale on.
void TextArea::SetFontScale(float value)
{
    text_scale = value;
    font_scale = value;
}

std::string TextArea::DisplayedText() const
{
    // What GetText answers: a class may show another text than the one set.
    const KString shown = GetText();
    const float reveal = GetTextAnim();
    if (reveal <= -0.01f || shown.empty())
        return shown;
    // Counts code points, not bytes, so a multi-byte character is not cut in half. Ten code points
    // at 0.55 show five.
    const auto count = static_cast<std::size_t>(static_cast<float>(CountCodePoints(shown)) * reveal);
    return FirstCodePoints(shown, count);
}

bool TextArea::BeginText(Opal::Graphics* graphics)
{
    if (FontObject() == nullptr || graphics == nullptr)
        return false;
    graphics->SetFont(FontObject());
    Opal::Color c = color * GetWorldColor();
    // Of the colour already set on the graphics only the alpha is taken over, so an outer fade
    // also fades the text.
    c.a *= graphics->color.a;
    graphics->SetColor(c);
    // Drawn before the scale test, so the debug box shows even when the text itself is hidden.
    if (debug) {
        graphics->DrawRect(0.0f, 0.0f, width, height);
        const Opal::RectF r = GetTextRect();
        graphics->DrawRect(r.x, r.y, r.width, r.height);
    }
    return !ScaleHidesText();
}

void TextArea::Draw(Opal::Graphics* graphics)
{
    if (!BeginText(graphics))
        return;
    // The whole text (the usual case) is drawn and measured without copies.
    const bool whole = GetTextAnim() <= -0.01f;
    const std::string revealed = whole ? std::string() : DisplayedText();
    const std::string& shown = whole ? text : revealed;
    const float s = text_scale;
    float W = width;
    float H = height;
    if (std::fabs(s - 1.0f) >= 0.01f) {
        // The pushed transform shrinks or enlarges what is drawn, so the box is converted the
        // other way: width 200 at scale 0.5 wraps at 400, which covers 200 again on drawing.
        W = width / s;
        H = height / s;
        Opal::Transform scale;
        scale.ScaleUniform(s);
        graphics->PushTransform(scale);
    }
    const std::string stripped = has_color_codes && !whole ? std::string(Opal::StripColorCodes(shown)) : std::string();
    // Escapes take no room and must not be measured. The whole text has its stripped form ready in
    // plain_text; a partly revealed one is stripped afresh.
    const std::string& measured = !has_color_codes ? shown : whole ? plain_text : stripped;
    const float T = measure.WrappedHeight(FontObject(), measured, W, line_extra_spacing);
    // Text taller than the box leaves 0 free and starts at the top, whatever the alignment. With H
    // 100 and T 40, free is 60, so the middle starts at 30 and the bottom at 60.
    const float free = H - std::min(T, H);
    const float y = v_align == 0 ? std::floor(free * 0.5f) : v_align == 1 ? std::floor(free) : 0.0f;
    if (has_color_codes)
        (void)Opal::DrawColoredStringWrapped(*graphics, shown.c_str(), 0.0f, y, W, line_extra_spacing, h_align);
    else
        (void)Opal::DrawStringWrapped(*graphics, shown.c_str(), 0.0f, y, W, H, line_extra_spacing, h_align);
}

Opal::RectF TextArea::GetTextRect()
{
    // Returning here for a hidden scale also keeps the divisions by s below away from zero.
    if (FontObject() == nullptr || ScaleHidesText())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const float s = text_scale;
    const float w = std::min(s * measure.MaxLineWidth(FontObject(), plain_text, width / s), width);
    float h = s * measure.WrappedHeight(FontObject(), plain_text, width / s, 0.0f);
    float y = 0.0f;
    // A negative height means none was given, so the text keeps its full height and starts at 0.
    if (height >= 0.0f) {
        h = std::min(h, height);
        const float free = height - h;
        y = v_align == 0 ? free * 0.5f : v_align == 1 ? free : 0.0f;
    }
    // The width was capped above, so this is not negative. A box of 200 with text 80 wide leaves
    // 120: x is 60 centred and 120 at the right.
    const float freeWidth = width - w;
    const float x = h_align == 0 ? freeWidth * 0.5f : h_align == 1 ? freeWidth : 0.0f;
    return {std::floor(x), std::floor(y), w, h};
}

Opal::Vector2 TextArea::GetNeededSize()
{
    if (FontObject() == nullptr || ScaleHidesText())
        return {};
    const std::string shown(Opal::StripColorCodes(GetText()));
    const float s = text_scale;
    const float W = width / s;
    Opal::Font* f = FontObject();
    float widest = 0.0f;
    std::vector<std::string> paragraphs;
    Opal::SplitString(shown, paragraphs, "\n");
    for (const std::string& paragraph : paragraphs) {
        // A paragraph wider than W wraps and takes W, but an unbreakable word can still push past
        // it. With width 200 at scale 0.5, W is 400; a paragraph of 550 counts as 400, a word of
        // 450 raises that to 450, and the result is 225.
        widest = std::max(widest, std::min(W, f->StringWidth(paragraph.c_str())));
        std::vector<std::string> words;
        Opal::SplitString(paragraph, words, " ");
        for (const std::string& word : words)
            if (!HasWideCodePoint(word))
                widest = std::max(widest, f->StringWidth(word.c_str()));
    }
    return {s * widest, s * f->GetWrappedHeightSpaced(shown.c_str(), W, line_extra_spacing)};
}

bool TextArea::HasValue(const KString& valueName)
{
    if (valueName == "text_x" || valueName == "text_y" || valueName == "text_width" || valueName == "text_height")
        return true;
    return DisplayObject::HasValue(valueName);
}

float TextArea::GetValue(const KString& valueName)
{
    // HasValue is virtual, so a derived class that turns down the text names is answered by the
    // base class here.
    if (!HasValue(valueName) ||
        (valueName != "text_x" && valueName != "text_y" && valueName != "text_width" && valueName != "text_height"))
        return DisplayObject::GetValue(valueName);
    const Opal::RectF r = GetTextRect();
    if (valueName == "text_x")
        return r.x;
    if (valueName == "text_y")
        return r.y;
    return valueName == "text_width" ? r.width : r.height;
}

void TextArea::EvaluateLayout(bool recursive)
{
    // The base runs first because it settles the width and height that the fit depends on.
    DisplayObject::EvaluateLayout(recursive);
    if (!auto_scale || FontObject() == nullptr || width <= 0.0f || height <= 0.0f)
        return;
    if (fit.valid && fit.font == FontObject() && fit.width == width && fit.height == height &&
        fit.fontScale == font_scale && fit.text == plain_text) {
        // Assigned even on a cache hit, since SetFontScale or RestoreOwnState may have overwritten
        // text_scale while the key stayed the same.
        text_scale = fit.scale;
        return;
    }
    text_scale = FitScale();
    fit = Fit{FontObject(), plain_text, width, height, font_scale, text_scale, true};
}

float TextArea::FitScale()
{
    const float F = font_scale;
    Opal::Font* f = FontObject();
    // The configured scale is tried first and kept if the text is strictly smaller than the box
    // both ways. A scale of 0 or below skips the division and comes back unchanged from the two
    // fits below.
    if (F > 0.0f && F * f->GetMaxLineWidth(plain_text.c_str(), width / F) < width &&
        F * f->GetWrappedHeightSpaced(plain_text.c_str(), width / F, 0.0f) < height)
        return F;
    return std::min(HeightFit(F), WordFit(F));
}

// Bisects between 0.1 and F, because a smaller scale also widens the wrapping width and changes
// the line count, so the height is not proportional to the scale. From F = 1 the first try is
// 0.55; if that fits, the next is 0.775. Six halvings narrow the range of 0.9 to about 0.014.
float TextArea::HeightFit(float F)
{
    float lo = 0.1f;
    float hi = F;
    if (F - 0.1f <= 0.01f)
        return std::min(F, 0.1f);
    for (int step = 0; step < 6 && hi - lo > 0.01f; ++step) {
        const float mid = lo + (hi - lo) * 0.5f;
        const float t = mid * FontObject()->GetWrappedHeightSpaced(plain_text.c_str(), width / mid, 0.0f);
        if (std::fabs(t - height) < 0.01f || t < height)
            lo = mid;
        else
            hi = mid;
    }
    // lo is the largest scale found to fit, or the untested floor of 0.1 when none did.
    return std::min(F, lo);
}

float TextArea::WordFit(float F) const
{
    // Starting at the width keeps the ratio at 1 or below. A longest word of 400 in a width of 200
    // gives 0.5.
    float m = width;
    std::vector<std::string> words;
    Opal::SplitString(plain_text, words, "\n ");
    for (const std::string& word : words)
        if (!HasWideCodePoint(word))
            m = std::max(m, FontObject()->StringWidth(word.c_str()));
    // The lower bound is the smaller of 0.1 and F because std::clamp needs its bounds in order,
    // which a configured scale under 0.1 would otherwise break.
    return std::clamp(width / m, std::min(0.1f, F), F);
}

}  // namespace OpalAnimation
