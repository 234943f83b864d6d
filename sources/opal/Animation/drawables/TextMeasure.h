#pragma once

// Text measurements that text objects keep between frames. Measuring a
// wrapped text walks every glyph, and a text area asks for the same figure
// every frame and a few times per layout pass; each entry here is keyed by
// everything the figure depends on (font, text, width, spacing), so it is
// measured again only when one of them changes. A font changed in place
// (SetState on a shared font) is not seen: callers Clear after such a change.

#include <string>

#include "engine/system/KString.h"

namespace Opal {
class Font;
}

namespace OpalAnimation {

class TextMeasure {
public:
    // Height of the text wrapped at the width with extra line spacing.
    float WrappedHeight(Opal::Font* font, const std::string& text, float width, float spacing);
    // The widest line of the text split at line feeds, at most the width.
    float MaxLineWidth(Opal::Font* font, const std::string& text, float width);
    void Clear();

    // Number of measurements taken (for tests and benchmarks).
    int Measured() const { return m_measured; }

private:
    struct Entry {
        Opal::Font* font = nullptr;
        std::string text;
        float width = 0.0f;
        float spacing = 0.0f;
        float value = 0.0f;
        bool valid = false;
        bool Matches(Opal::Font* f, const std::string& t, float w, float s) const
        {
            return valid && font == f && width == w && spacing == s && text == t;
        }
        void Store(Opal::Font* f, const std::string& t, float w, float s, float v);
    };
    // Two entries each: drawing and layout measure at different widths.
    Entry m_heights[2];
    Entry m_widths[2];
    int m_nextHeight = 0;
    int m_nextWidth = 0;
    int m_measured = 0;
};

// Number of code points of UTF-8 text.
std::size_t CountCodePoints(const std::string& text);
// The first `count` code points of UTF-8 text.
std::string FirstCodePoints(const std::string& text, std::size_t count);

}  // namespace OpalAnimation
