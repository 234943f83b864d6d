/*
 * Splits, replaces, parses, escapes and decodes text with free functions that share no state;
 * results are returned or put in the caller's vector. Positions are byte offsets except in
 * SplitKString, which counts characters. KString redefines find with character indices, so byte
 * searches name std::string::find explicitly. The escaping and entity functions walk the text byte
 * by byte and copy ordinary characters whole through appendChar.
 */
#include "engine/system/StringUtils.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <sstream>

namespace Opal {

namespace {

// Appends the whole character that starts at byte `at`; returns its length.
// A lead byte takes only the continuation bytes (0x80..0xBF) that follow it:
// in ill-formed text the bytes it would claim may be quotes, backslashes or
// '&', which the callers must still see one by one to escape or decode them.
std::size_t appendChar(KString& out, const KString& text, std::size_t at)
{
    const std::size_t claimed =
        std::min<std::size_t>(KString::charBytes(static_cast<unsigned char>(text[at])), text.size() - at);
    // The lead byte is taken unconditionally, so a caller's loop advances even on malformed text.
    // Example: 0xC3 followed by a quote claims two bytes, but the quote is no continuation byte,
    // so n stays 1 and the caller sees the quote next.
    std::size_t n = 1;
    while (n < claimed && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
        ++n;
    out.std::string::append(text, at, n);
    return n;
}

bool isHexDigit(char c)
{
    // The cast matters: isxdigit is undefined for a negative char, which a byte of 0x80 or more
    // can be.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Decimal conversion like atoi, but a value outside int is clamped rather
// than overflowing.
int parseDecimal(const char* p)
{
    // strtoll saturates at the long long range, so even a number too long for that type reaches
    // the clamps below with the right sign.
    long long v = std::strtoll(p, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool isEscapeLetter(char c)
{
    return c == '"' || c == '\'' || c == '\\' || c == 'n' || c == 'r' || c == 't' || c == 'u';
}

// Puts a backslash before each quote character that does not already follow one.
KString escapeQuotesOnly(const KString& text, char quote)
{
    KString out;
    out.reserve(text.size() + text.size() / 5);
    char prev = '\0';
    for (std::size_t p = 0; p < text.size();) {
        char c = text[p];
        if (c == quote && prev != '\\')
            out += '\\';
        p += appendChar(out, text, p);
        prev = c;
    }
    return out;
}

}  // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    KString s = KString::formatV(format, args);
    va_end(args);
    // The cast selects the std::string base, so its buffer is moved into the result instead of
    // copied.
    return std::move(static_cast<std::string&>(s));
}

void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiters)
{
    if (delimiters.empty()) {
        std::istringstream words(text);
        std::string word;
        while (words >> word)
            out.push_back(word);
        return;
    }
    std::size_t pos = 0;
    for (;;) {
        std::size_t begin = text.find_first_not_of(delimiters, pos);
        if (begin == std::string::npos)
            return;
        std::size_t end = text.find_first_of(delimiters, begin);
        // Pieces are added after whatever `out` already holds. With "," as delimiter, ",a,,b" adds
        // "a" and "b".
        out.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return;
        // `end` is left on the delimiter; the next search for a non-delimiter skips it and the
        // rest of its run.
        pos = end;
    }
}

void SplitKString(const KString& text, std::vector<KString>& out, const KString& delimiters)
{
    if (delimiters.empty()) {
        // White-space splitting goes through the byte version; its pieces are converted to KString
        // on insertion.
        std::vector<std::string> words;
        SplitString(text, words, std::string());
        out.insert(out.end(), words.begin(), words.end());
        return;
    }
    // These are character indices, so a multi-byte delimiter matches as one character. Compare
    // them with KString::npos, which is 32 bits wide, not with std::string::npos.
    uint32 pos = 0;
    for (;;) {
        uint32 begin = text.findFirstNotOf(delimiters, pos);
        if (begin == KString::npos)
            return;
        uint32 end = text.findFirstOf(delimiters, begin);
        out.push_back(KString(text, begin, end == KString::npos ? KString::npos : end - begin));
        if (end == KString::npos)
            return;
        pos = end;
    }
}

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with)
{
    std::string out = text;
    // An empty pattern is found at every position, so the loop below would never end.
    if (what.empty())
        return out;
    std::size_t pos = 0;
    while ((pos = out.find(what, pos)) != std::string::npos) {
        out.replace(pos, what.size(), with);
        // Steps over the inserted text, so replacing "a" with "aa" ends instead of matching its
        // own output.
        pos += with.size();
    }
    return out;
}

void ParseIntList(const std::string& text, std::vector<int>& out)
{
    out.clear();
    std::size_t offset = 0;
    for (;;) {
        // Conversion stops at the comma, so the field need not be cut out. An empty field gives 0:
        // "1,,3" yields 1, 0, 3, and an empty text yields a single 0.
        out.push_back(parseDecimal(text.c_str() + offset));
        std::size_t comma = text.find(',', offset);
        if (comma == std::string::npos)
            return;
        offset = comma + 1;
    }
}

DecimalRead ReadDecimalInt(std::string_view text, int& out)
{
    out = 0;
    const bool negative = !text.empty() && text.front() == '-';
    // A text that is empty or only a sign has no digits left after this index and is rejected
    // below.
    const std::size_t first = !text.empty() && (text.front() == '-' || text.front() == '+') ? 1 : 0;
    if (first == text.size())
        return DecimalRead::NotDecimal;
    // Accumulated as a magnitude that stops growing once it passes the int
    // range, so any number of digits reads without overflowing.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return DecimalRead::NotDecimal;
        // Past the limit only the digit check goes on, so "99999999999x" is still NotDecimal
        // rather than PastRange. The magnitude stays below about 22 thousand million, well inside
        // long long.
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (magnitude > limit) {
        out = negative ? INT_MIN : INT_MAX;
        return DecimalRead::PastRange;
    }
    // The negative limit is one larger than the positive one, so "-2147483648" is Exact while
    // "2147483648" is PastRange.
    out = static_cast<int>(negative ? -magnitude : magnitude);
    return DecimalRead::Exact;
}

std::string ToLowerAscii(const std::string& text)
{
    std::string out = text;
    // Bytes outside A-Z stay as they are, so multi-byte UTF-8 characters survive.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

KString UnescapeString(const KString& text)
{
    if (text.std::string::find('\\') == std::string::npos)
        return text;
    KString out;
    out.reserve(text.size());
    // Set after a backslash has been consumed but not yet written; the next byte decides what the
    // pair becomes.
    bool escape = false;
    for (std::size_t p = 0; p < text.size();) {
        char c = text[p];
        if (!escape) {
            if (c == '\\') {
                escape = true;
                ++p;
            } else {
                p += appendChar(out, text, p);
            }
            continue;
        }
        escape = false;
        switch (c) {
        case '"':
        case '\'':
        case '/':
        case '\\':
            out += c;
            ++p;
            break;
        case 'b':
            out += '\b';
            ++p;
            break;
        case 'f':
            out += '\f';
            ++p;
            break;
        case 'n':
            out += '\n';
            ++p;
            break;
        case 'r':
            out += '\r';
            ++p;
            break;
        case 't':
            out += '\t';
            ++p;
            break;
        case 'u':
            if (p + 4 < text.size() && isHexDigit(text[p + 1]) && isHexDigit(text[p + 2]) && isHexDigit(text[p + 3]) &&
                isHexDigit(text[p + 4])) {
                // The cast picks the code-point overload of +=, which appends the character's
                // UTF-8 form.
                out += static_cast<uint32>(std::strtoul(text.substr(p + 1, 4).c_str(), nullptr, 16));
                p += 5;
                break;
            }
            [[fallthrough]];
        default:
            // An unknown escape keeps its backslash: \q stays \q.
            out += '\\';
            p += appendChar(out, text, p);
            break;
        }
    }
    return out;
}

KString EscapeString(const KString& text, char quote)
{
    KString out;
    out.reserve(text.size() + text.size() / 5);
    for (std::size_t p = 0; p < text.size();) {
        char c = text[p];
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            // The quote is known only at run time, so it can't be a case label. The other kind of
            // quote is copied unescaped.
            if (c == quote) {
                out += '\\';
                out += c;
            } else {
                p += appendChar(out, text, p);
                // appendChar has already advanced p, so the shared ++p below must be skipped.
                continue;
            }
        }
        ++p;
    }
    return out;
}

KString EscapeIfNeeded(const KString& text, char quote)
{
    // One pass gathers evidence, then the flags choose the treatment. A backslash before an escape
    // letter suggests text that is already escaped; one before another character, or at the end,
    // is a plain backslash that needs doubling.
    bool unescapedQuote = false, needsEscaping = false, hasEscapes = false;
    char prev = '\0';
    for (std::size_t p = 0; p < text.size(); ++p) {
        char c = text[p];
        if (c == quote && prev != '\\')
            unescapedQuote = true;
        bool quoteKind = c == '"' || c == '\'';
        bool control = c == '\t' || c == '\n' || c == '\r';
        if (quoteKind || control)
            needsEscaping = true;
        if (quoteKind || control || c == '\\') {
            bool last = p + 1 == text.size();
            if (last || !isEscapeLetter(text[p + 1]))
                needsEscaping = true;
            else
                hasEscapes = true;
        }
        prev = c;
    }
    if (hasEscapes && needsEscaping) {
        // Text with a percent sign keeps its escapes as they are; its quote
        // characters are still escaped so that it reads back whole.
        if (text.std::string::find('%') != std::string::npos)
            return escapeQuotesOnly(text, quote);
        // Mixed text is taken as raw, so its existing backslashes are doubled too.
        return EscapeString(text, quote);
    }
    // Existing escapes survive here: a written \n stays as it is, and it's with a single quote as
    // `quote` becomes it\'s.
    if (hasEscapes || unescapedQuote)
        return escapeQuotesOnly(text, quote);
    // Left for text with no escapes and no bare `quote`: C:\dir becomes C:\\dir, as 'd' is no
    // escape letter.
    if (needsEscaping)
        return EscapeString(text, quote);
    return text;
}

KString DecodeXmlEntities(const KString& text)
{
    static const struct {
        const char* name;
        char c;
    } entities[] = {{"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'}};
    KString out;
    out.reserve(text.size());
    for (std::size_t p = 0; p < text.size();) {
        if (text[p] != '&') {
            p += appendChar(out, text, p);
            continue;
        }
        std::size_t semi = text.std::string::find(';', p + 1);
        // Without a later semicolon there is no entity, so the ampersand is kept as text.
        if (semi == std::string::npos) {
            out += '&';
            ++p;
            continue;
        }
        std::string name = text.substr(p + 1, semi - p - 1);
        // Stays '&' for a name missing from the table.
        char c = '&';
        for (const auto& e : entities)
            if (name == e.name)
                c = e.c;
        out += c;
        // Decoded output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
        p = semi + 1;
    }
    return out;
}

KString EncodeXmlEntities(const KString& text)
{
    KString out;
    out.reserve(text.size());
    bool prevSpace = false;
    for (std::size_t p = 0; p < text.size();) {
        char c = text[p];
        // Only the first space of a run is written as a space: two spaces become " &nbsp;".
        // prevSpace stays true, so each further one is encoded as well. DecodeXmlEntities turns
        // them back into spaces.
        if (c == ' ' && prevSpace) {
            out += "&nbsp;";
            ++p;
            continue;
        }
        prevSpace = c == ' ';
        switch (c) {
        case '\n': out += "&cr;"; break;
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: p += appendChar(out, text, p); continue;
        }
        ++p;
    }
    return out;
}

}  // namespace Opal
