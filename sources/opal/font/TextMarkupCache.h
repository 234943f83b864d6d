#pragma once

// Colour escapes in displayed text: a caret, a hexadecimal colour (RRGGBB
// opaque, or AARRGGBB) and a caret switch the colour of what follows; two
// carets stand for one caret. The cache parses texts into token lists and,
// for wrapped text, lines of tokens, and keeps them for texts drawn again;
// entries unused for two seconds are dropped. One thread: the update pass.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/system/KString.h"
#include "engine/math/Color.h"

namespace Opal {

class Font;

struct TextMarkupToken {
    enum Kind : int { SetColor = 0, ColorMark = 1, Text = 2, Placeholder = 3 };
    int kind = Placeholder;
    KString text;
    Color color;  // opaque black unless a colour token
};

using TextMarkupLine = std::vector<TextMarkupToken>;

class TextMarkupCache {
public:
    static constexpr uint32_t kKeepMs = 2000;

    struct WrappedEntry {
        Font* font = nullptr;
        float width = 0.0f;
        uint32_t lastUse = 0;
        int height = 0;
        std::vector<TextMarkupLine> lines;
    };

    TextMarkupCache();

    // The parsed single-line form; valid until the next call that may purge
    // or rebuild.
    const TextMarkupLine& GetLine(std::string_view text);
    // The wrapped form for this font and width.
    const WrappedEntry& GetWrappedLines(std::string_view text, Font* font, float width);

    // The millisecond clock (the process clock unless replaced, for tests).
    void SetClock(std::function<uint32_t()> clock);
    std::size_t GetLineCount() const { return m_lines.size(); }
    std::size_t GetWrappedCount() const { return m_wrapped.size(); }
    void Clear();

    // Plain lines of a text without colour codes, wrapped to the width.
    static std::vector<KString> WrapText(const KString& text, const Font& font, float width);
    // Token list spread over the plain lines by counting code points.
    static std::vector<TextMarkupLine> SplitIntoLines(const TextMarkupLine& tokens,
                                                      const std::vector<KString>& plainLines);
    static void ParseLine(std::string_view text, TextMarkupLine& tokens);

private:
    struct LineEntry {
        uint32_t lastUse = 0;
        TextMarkupLine tokens;
    };

    uint32_t Now() const;
    void BuildWrappedLines(std::string_view text, Font* font, float width, WrappedEntry& entry);
    void Purge(uint32_t now);
    void PurgeIfDue(uint32_t now);

    std::map<std::string, LineEntry, std::less<>> m_lines;
    std::map<std::string, WrappedEntry, std::less<>> m_wrapped;
    uint32_t m_lastPurge = 0;
    std::function<uint32_t()> m_clock;
};

// The process-wide cache.
TextMarkupCache& GetTextMarkupCache();

// The text without its colour codes, each pair of carets made one.
KString StripColorCodes(std::string_view text);

}  // namespace Opal
