/*
 * Reads, writes and paints a flat rectangle of one colour. ParseDOM does not call the base parse:
 * it resets the colour and rectangle, then applies the attributes it knows. WriteDOM emits both as
 * whole-number lists, and Draw uses them in the rectangle's own coordinates, tinted by the world
 * colour.
 */
#include "sources/opal/Animation/drawables/ColorLayer.h"

#include <cstdio>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/shell/LayoutServices.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

KString FormatInts(int a, int b, int c, int d)
{
    // Four ints of at most 11 characters, three commas and the terminator need 48 bytes, so the
    // text fits.
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i,%i", a, b, c, d);
    return text;
}

}  // namespace

ColorLayer::ColorLayer()
{
    AddTypeName("ColorLayer");
}

void ColorLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary*)
{
    // Starting from the covered area and opaque black means an element without these attributes
    // discards values set earlier. Tags and layout are not reset here.
    rect = Opal::RectD(0, 0, static_cast<int>(Opal::GetCoveredWidth()), static_cast<int>(Opal::GetCoveredHeight()));
    color = Opal::Color(0.0f, 0.0f, 0.0f, 1.0f);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "color")) {
            color = Opal::ParseColor(a.GetValue());
        } else if (NameIs(attributeName, "rect")) {
            const Opal::RectF r = ParseRect(a.GetValue());
            // The casts cut fractions off towards zero, so a width of 10.9 becomes 10.
            rect = Opal::RectD(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                               static_cast<int>(r.height));
        } else if (NameIs(attributeName, "tags")) {
            std::vector<std::string> words;
            Opal::SplitString(a.GetValue(), words, ",; ");
            for (const std::string& w : words)
                AddTag(w);
        } else if (NameIs(attributeName, "layout")) {
            SetLayout(a.GetValue());
        }
    }
}

void ColorLayer::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("ColorLayer");
    if (!name.empty())
        writer->WriteAttribute(nameKey, name);
    // The order is red, green, blue, alpha.
    writer->WriteAttribute("color", FormatInts(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha()));
    writer->WriteAttribute("rect", FormatInts(rect.x, rect.y, rect.width, rect.height));
    if (!GetTags().empty())
        writer->WriteAttribute("tags", GetTagsString());
    if (!GetLayout().empty())
        writer->WriteAttribute("layout", GetLayout());
    writer->StopElement();
}

void ColorLayer::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    // The colour is set between the push and the pop so that it stays within this layer's own
    // drawing.
    graphics->PushState();
    graphics->SetColor(color * GetWorldColor());
    graphics->FillRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                       static_cast<float>(rect.height));
    graphics->PopState();
}

}  // namespace OpalAnimation
