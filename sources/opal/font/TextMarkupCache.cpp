/*
 * Turns text with caret colour codes into token lists, spreads them over wrapped lines, and keeps
 * both forms in maps keyed by the source text. GetLine parses on a miss. GetWrappedLines builds on
 * it: the codes are stripped, the plain text is wrapped by character widths, and the tokens are
 * then dealt out over the plain lines by length. This only works while ParseLine and
 * StripColorCodes read the codes alike. Both maps share one purge time, and a purge can run during
 * a lookup, which limits how long returned references last.
 */
#include "sources/opal/font/TextMarkupCache.h"

#include "engine/os/KSysClock.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/Utf8Reader.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

// A colour code is 1 to 8 hexadecimal digits; fewer than 7 are opaque.
bool ReadColorCode(const std::string& code, Color& color)
{
    // Eight digits fill the 32-bit value exactly; a ninth would push the first one out.
    if (code.empty() || code.size() > 8)
        return false;
    uint32_t value = 0;
    for (char ch : code) {
        int digit = 0;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return false;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    // Short codes are not expanded: "f00" gives 0x000F00, a dark green, not red. With seven digits
    // the alpha comes from the single leading one, so "8ff0000" has alpha 8 of 255.
    color = Color(value, code.size() < 7);
    return true;
}

TextMarkupToken MakeToken(int kind, const KString& text, const Color& color)
{
    TextMarkupToken t;
    t.kind = kind;
    t.text = text;
    t.color = color;
    return t;
}

// Wrapping and splitting index by code point, so a multi-byte character is not cut in two.
// Decoding stops at the first zero byte.
std::vector<uint32_t> Decode(const KString& text)
{
    std::vector<uint32_t> cps;
    for (const char* p = text.c_str(); *p != 0;)
        cps.push_back(NextCodePoint(p));
    return cps;
}

// Takes the half-open range from..to; an end beyond the list is cut back to its size.
KString Encode(const std::vector<uint32_t>& cps, std::size_t from, std::size_t to)
{
    KString s;
    for (std::size_t i = from; i < to && i < cps.size(); ++i)
        s += cps[i];
    return s;
}

}  // namespace

TextMarkupCache& GetTextMarkupCache()
{
    static TextMarkupCache cache;
    return cache;
}

TextMarkupCache::TextMarkupCache() = default;

// An empty function brings the process clock back.
void TextMarkupCache::SetClock(std::function<uint32_t()> clock)
{
    m_clock = std::move(clock);
}

uint32_t TextMarkupCache::Now() const
{
    return m_clock ? m_clock() : KSysClock::getTime();
}

// Drops every entry, so references handed out earlier must no longer be used.
void TextMarkupCache::Clear()
{
    m_lines.clear();
    m_wrapped.clear();
    m_lastPurge = 0;
}

// Appends to tokens without clearing them. A SetColor stands before the text it colours and a
// ColorMark with the same colour after it, so a line can be drawn from either end. "ab^ff0000^cd"
// gives SetColor white, "ab", ColorMark white, SetColor red, "cd", ColorMark red.
void TextMarkupCache::ParseLine(std::string_view text, TextMarkupLine& tokens)
{
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    tokens.push_back(MakeToken(TextMarkupToken::SetColor, KString(), white));
    TextMarkupToken mark = MakeToken(TextMarkupToken::ColorMark, KString(), white);
    KString pending;
    std::string code;
    bool inCode = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (!inCode) {
            // The pair is tested before a single caret, otherwise the first of two carets would
            // open a code.
            if (ch == '^' && i + 1 < text.size() && text[i + 1] == '^') {
                pending += '^';
                ++i;
            } else if (ch == '^') {
                if (!pending.empty()) {
                    tokens.push_back(MakeToken(TextMarkupToken::Text, pending, Color()));
                    pending.clear();
                }
                // The mark still holds the colour of the text just ended; it takes the new colour
                // only once the code proves valid.
                tokens.push_back(mark);
                inCode = true;
            } else {
                pending += ch;
            }
        } else if (ch == '^') {
            Color color;
            if (ReadColorCode(code, color)) {
                tokens.push_back(MakeToken(TextMarkupToken::SetColor, KString(), color));
                mark = MakeToken(TextMarkupToken::ColorMark, KString(), color);
            } else {
                // A code that cannot be read stays visible as text, carets included, and the
                // colour in force goes on: "^zz^cd" becomes the single text "^zz^cd".
                pending += '^';
                pending += code;
                pending += '^';
            }
            code.clear();
            inCode = false;
        } else {
            code += ch;
        }
    }
    if (!pending.empty()) {
        tokens.push_back(MakeToken(TextMarkupToken::Text, pending, Color()));
    } else if (inCode) {
        // The text ended inside a code, so its caret and digits are shown as typed. Opening a code
        // empties pending, so no earlier text is lost by taking this branch.
        KString rest("^");
        rest += code;
        tokens.push_back(MakeToken(TextMarkupToken::Text, rest, Color()));
    }
    tokens.push_back(mark);
}

// Follows the same rules as ParseLine, because SplitIntoLines measures that method's tokens
// against lines wrapped from this result; change both together. "a^ff0000^b^^c" gives "ab^c".
KString StripColorCodes(std::string_view text)
{
    KString out;
    std::string code;
    bool inCode = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (!inCode) {
            if (ch == '^' && i + 1 < text.size() && text[i + 1] == '^') {
                out += '^';
                ++i;
            } else if (ch == '^') {
                inCode = true;
            } else {
                out += ch;
            }
        } else if (ch == '^') {
            Color color;
            if (!ReadColorCode(code, color)) {
                out += '^';
                out += code;
                out += '^';
            }
            code.clear();
            inCode = false;
        } else {
            code += ch;
        }
    }
    if (inCode) {
        out += '^';
        out += code;
    }
    return out;
}

void TextMarkupCache::PurgeIfDue(uint32_t now)
{
    // The second test covers a clock that wrapped or was set back: with a last purge at 4294967000
    // and now at 100, the unsigned difference is only 396.
    if (now - m_lastPurge > kKeepMs || now < m_lastPurge)
        Purge(now);
}

void TextMarkupCache::Purge(uint32_t now)
{
    m_lastPurge = now;
    auto sweep = [now](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            // A use time ahead of the clock is pulled back to now, which gives the entry a fresh
            // two seconds and keeps the subtraction below from wrapping.
            if (it->second.lastUse > now)
                it->second.lastUse = now;
            if (now - it->second.lastUse > kKeepMs)
                it = map.erase(it);
            else
                ++it;
        }
    };
    sweep(m_lines);
    sweep(m_wrapped);
}

const TextMarkupLine& TextMarkupCache::GetLine(std::string_view text)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the markup cache is used by the update pass only");
    const uint32_t now = Now();
    // The maps compare with std::less<>, so a hit needs no temporary std::string; one is built
    // only to insert.
    auto it = m_lines.find(text);
    if (it == m_lines.end()) {
        it = m_lines.emplace(std::string(text), LineEntry{}).first;
        ParseLine(text, it->second.tokens);
        it->second.lastUse = now;
        return it->second.tokens;
    }
    // The entry is marked used before a purge, so the purge keeps it.
    it->second.lastUse = now;
    PurgeIfDue(now);
    return it->second.tokens;
}

const TextMarkupCache::WrappedEntry& TextMarkupCache::GetWrappedLines(std::string_view text, Font* font, float width)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the markup cache is used by the update pass only");
    const uint32_t now = Now();
    auto it = m_wrapped.find(text);
    // There is one entry per text, so drawing the same text in turn with two fonts or widths
    // rebuilds it each time. The width test is negated so that a NaN width also counts as changed.
    const bool rebuild =
        it == m_wrapped.end() || it->second.font != font || !(std::abs(it->second.width - width) < 0.01f);
    if (rebuild) {
        // The old entry's contents are moved out first, since GetLine, called while building, may
        // purge the map entry and leave the iterator invalid.
        WrappedEntry entry = it != m_wrapped.end() ? std::move(it->second) : WrappedEntry{};
        BuildWrappedLines(text, font, width, entry);
        entry.lastUse = now;
        // Building may have purged: look the text up again.
        it = m_wrapped.find(text);
        if (it == m_wrapped.end())
            it = m_wrapped.emplace(std::string(text), WrappedEntry{}).first;
        it->second = std::move(entry);
        return it->second;
    }
    it->second.lastUse = now;
    PurgeIfDue(now);
    return it->second;
}

void TextMarkupCache::BuildWrappedLines(std::string_view text, Font* font, float width, WrappedEntry& entry)
{
    const TextMarkupLine tokens = GetLine(text);
    // Returning here leaves the entry as it was passed in, so a new one keeps no font and no
    // lines.
    if (width < 0.01f || font == nullptr)
        return;
    entry.font = font;
    entry.width = width;
    entry.lines.clear();
    const std::vector<KString> plain = WrapText(StripColorCodes(text), *font, width);
    entry.lines = SplitIntoLines(tokens, plain);
    // Counts the font's line height only; spacing between lines is added by the drawing code.
    entry.height = static_cast<int>(entry.lines.size()) * font->GetLineHeight();
}

// Text with newlines is cut into pieces that go through this method again; a piece holds no
// newline, so the recursion is one level deep. Each remainder is then kept whole if it fits or cut
// at a space. An empty piece gives an empty line, while a newline at the very end adds none.
std::vector<KString> TextMarkupCache::WrapText(const KString& text, const Font& font, float width)
{
    std::vector<KString> lines;
    const std::vector<uint32_t> cps = Decode(text);
    const std::size_t n = cps.size();
    std::size_t a = 0;
    auto skipSpaces = [&](std::size_t& pos) {
        while (pos < n && cps[pos] == 32)
            ++pos;
    };
    auto fits = [&](float w) { return w <= width - 0.01f; };

    // Pieces up to each newline, wrapped on their own.
    for (std::size_t nl = a; nl < n; ++nl) {
        if (cps[nl] != '\n')
            continue;
        const KString piece = Encode(cps, a, nl);
        a = nl + 1;
        skipSpaces(a);
        if (piece.empty()) {
            lines.emplace_back();
        } else {
            for (KString& line : WrapText(piece, font, width))
                lines.push_back(std::move(line));
        }
        // The loop's increment brings nl to a, the first character after the newline and the
        // spaces skipped behind it.
        nl = a - 1;
    }
    KString pendingLine;
    while (a < n) {
        float restWidth = 0.0f;
        for (std::size_t i = a; i < n; ++i)
            restWidth += font.CharWidth(cps[i]);
        if (fits(restWidth)) {
            pendingLine = Encode(cps, a, n);
            a = n;
        } else {
            float w = 0.0f;
            std::size_t lastSpace = 0;
            bool sawSpace = false;
            std::size_t cut = n - a;
            for (std::size_t k = a; k < n; ++k) {
                w += font.CharWidth(cps[k]);
                if (cps[k] == 32) {
                    lastSpace = k - a;
                    sawSpace = true;
                }
                if (!fits(w)) {
                    // The cut falls at the last space seen, which may be the character that
                    // overflowed. With characters 10 wide and width 55, "aa bb cc" overflows at
                    // the second space and gives "aa bb", then "cc". Without a usable space the
                    // line runs through the overflowing character, so at least one is taken and
                    // the loop moves on.
                    cut = sawSpace && lastSpace > 0 ? lastSpace : k - a + 1;
                    break;
                }
            }
            lines.push_back(Encode(cps, a, a + cut));
            a += cut;
        }
        skipSpaces(a);
    }
    if (!pendingLine.empty())
        lines.push_back(pendingLine);
    return lines;
}

// Walks the tokens with room holding the code points still free on the current plain line. For
// "a\n\nb" the plain lines are "a", "" and "b": "a" uses up the first, both newlines are skipped,
// the empty line with room 0 takes an empty text token, and "b" goes on the third.
std::vector<TextMarkupLine> TextMarkupCache::SplitIntoLines(const TextMarkupLine& tokens,
                                                            const std::vector<KString>& plainLines)
{
    std::vector<TextMarkupLine> result;
    if (tokens.empty() || plainLines.empty())
        return result;
    TextMarkupLine current;
    // Holds the latest SetColor so that a line begun in the middle of a text can repeat it. Lists
    // from ParseLine start with a SetColor, which replaces this placeholder at once.
    TextMarkupToken carried = MakeToken(TextMarkupToken::Placeholder, KString(), Color());
    std::size_t lineIndex = 0;
    std::size_t room = plainLines[0].length();
    for (const TextMarkupToken& token : tokens) {
        switch (token.kind) {
        case TextMarkupToken::SetColor:
            carried = token;
            current.push_back(token);
            break;
        case TextMarkupToken::ColorMark: current.push_back(token); break;
        case TextMarkupToken::Text: {
            const std::vector<uint32_t> cps = Decode(token.text);
            std::size_t g = 0;
            while (g < cps.size()) {
                const std::size_t rest = cps.size() - g;
                // On the last plain line the rest of the text stays on it,
                // so the split always ends.
                const bool lastLine = lineIndex + 1 >= plainLines.size();
                if (rest > room && !lastLine) {
                    current.push_back(MakeToken(TextMarkupToken::Text, Encode(cps, g, g + room), Color()));
                    // Each split line gets its own closing mark, as drawing from the right needs
                    // one ahead of the text.
                    current.push_back(MakeToken(TextMarkupToken::ColorMark, KString(), carried.color));
                    result.push_back(std::move(current));
                    ++lineIndex;
                    const std::size_t oldRoom = room;
                    room = lineIndex < plainLines.size() ? plainLines[lineIndex].length() : 0;
                    current = TextMarkupLine{carried};
                    g += oldRoom;
                    // The spaces and newlines at a break are in the token text but not in the
                    // plain lines, so they are skipped here to keep the counts in step.
                    while (g < cps.size() && (cps[g] == 32 || cps[g] == '\n'))
                        ++g;
                } else {
                    current.push_back(MakeToken(TextMarkupToken::Text, Encode(cps, g, cps.size()), Color()));
                    // Room left over carries into the next text token, since one plain line may
                    // hold several colours.
                    room = rest > room ? 0 : room - rest;
                    break;
                }
            }
            break;
        }
        default: break;
        }
    }
    // A list from ParseLine ends in a ColorMark, so two tokens here are just a colour and its
    // mark, with no text to make a line of.
    if (current.size() > 2)
        result.push_back(std::move(current));
    return result;
}

}  // namespace Opal
