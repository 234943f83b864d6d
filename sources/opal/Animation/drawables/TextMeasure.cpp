/*
 * Answers two kinds of text measurement from caches of two entries each before asking the font,
 * and counts or cuts UTF-8 text by code point. A miss measures through the font and overwrites the
 * entry stored longest ago, because the next index flips between 0 and 1 on each store.
 */
#include "sources/opal/Animation/drawables/TextMeasure.h"

#include "sources/opal/font/Font.h"

namespace OpalAnimation {

void TextMeasure::Entry::Store(Opal::Font* f, const std::string& t, float w, float s, float v)
{
    font = f;
    text = t;
    width = w;
    spacing = s;
    value = v;
    valid = true;
}

float TextMeasure::WrappedHeight(Opal::Font* font, const std::string& text, float width, float spacing)
{
    for (const Entry& e : m_heights)
        if (e.Matches(font, text, width, spacing))
            return e.value;
    const float value = font->GetWrappedHeightSpaced(text.c_str(), width, spacing);
    ++m_measured;
    m_heights[m_nextHeight].Store(font, text, width, spacing, value);
    m_nextHeight = 1 - m_nextHeight;
    return value;
}

float TextMeasure::MaxLineWidth(Opal::Font* font, const std::string& text, float width)
{
    for (const Entry& e : m_widths)
        if (e.Matches(font, text, width, 0.0f))
            return e.value;
    const float value = font->GetMaxLineWidth(text.c_str(), width);
    ++m_measured;
    m_widths[m_nextWidth].Store(font, text, width, 0.0f, value);
    m_nextWidth = 1 - m_nextWidth;
    return value;
}

void TextMeasure::Clear()
{
    // Dropping the flag is enough to make Matches fail; the next index needs no reset, since
    // either slot may be filled next.
    for (Entry& e : m_heights)
        e.valid = false;
    for (Entry& e : m_widths)
        e.valid = false;
}

std::size_t CountCodePoints(const std::string& text)
{
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++n;
    return n;
}

std::string FirstCodePoints(const std::string& text, std::size_t count)
{
    std::size_t seen = 0;
    // Bytes of the form 10xxxxxx continue a code point, so the cut falls before a lead byte: "aéb"
    // with count 2 is cut at index 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) {
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    return text;
}

}  // namespace OpalAnimation
