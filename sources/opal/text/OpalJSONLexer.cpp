/*
 * Cuts a JSON-like text, with comments, words and operators allowed, into tokens. Begin sets the
 * range, ScanMore fills the pending batch through the Read helpers, Next copies a view into the
 * reused current token, and Tokenize gathers those into tokens. The helpers share pos: each starts
 * at it, adds its token and leaves pos behind what it read. Views point into the caller's text, so
 * that text must outlive them; escapes are resolved only when a view's text is copied out.
 */
#include "sources/opal/text/OpalJSONLexer.h"

#include <cstring>

namespace {

// Byte classes, looked up once per byte instead of tested one by one.
enum : unsigned char { kBlank = 1, kDigit = 2, kWordStart = 4, kWordByte = 8, kOperator = 16 };

// Filled at compile time. A byte can be in several classes: '7' holds kDigit and kWordByte, 2 + 8
// = 10, so it continues a word but cannot start one. A byte in no class, such as '~' or one above
// 127, becomes an error token outside strings and comments.
struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses()
    {
        for (int c = 8; c <= 13; ++c)
            of[c] |= kBlank;
        of[static_cast<unsigned char>(' ')] |= kBlank;
        for (int c = '0'; c <= '9'; ++c)
            of[c] |= kDigit | kWordByte;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] |= kWordStart | kWordByte;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] |= kWordStart | kWordByte;
        for (unsigned char c : {'$', '@', '_'})
            of[c] |= kWordStart | kWordByte;
        of[static_cast<unsigned char>('.')] |= kWordByte;
        for (const char* p = "!%&()*+,-/:;<=>?[]^{|}"; *p; ++p)
            of[static_cast<unsigned char>(*p)] |= kOperator;
    }
};
constexpr ByteClasses kClasses;

bool IsBlank(unsigned char c)
{
    return kClasses.of[c] & kBlank;
}
bool IsDigit(unsigned char c)
{
    return kClasses.of[c] & kDigit;
}
bool IsWordStart(unsigned char c)
{
    return kClasses.of[c] & kWordStart;
}
bool IsWordByte(unsigned char c)
{
    return kClasses.of[c] & kWordByte;
}
bool IsOperatorByte(unsigned char c)
{
    return kClasses.of[c] & kOperator;
}

}  // namespace

void OpalJSONTokenView::AppendText(std::string& out) const
{
    if (!escaped) {
        out.append(text, length);
        return;
    }
    // \n, \r and \t become control characters; a backslash before any other
    // byte is dropped and the byte kept; a lone trailing backslash is dropped.
    const char* p = text;
    const char* last = text + length;
    while (p < last) {
        const char* backslash = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(last - p)));
        if (!backslash) {
            out.append(p, static_cast<std::size_t>(last - p));
            break;
        }
        out.append(p, static_cast<std::size_t>(backslash - p));
        p = backslash + 1;
        if (p == last)
            break;
        // The byte after a backslash is consumed here, so the second of two backslashes is kept as
        // text and does not start another escape.
        char c = *p++;
        switch (c) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        default: break;
        }
        out.push_back(c);
    }
}

std::string OpalJSONTokenView::Text() const
{
    std::string out;
    // Enough for the whole result, since resolving escapes only shortens the text.
    out.reserve(length);
    AppendText(out);
    return out;
}

// Ends the text at its first zero byte, if there is one, so the readers need not look for it. For
// a null text the length is ignored and no token follows.
void OpalJSONLexer::Begin(const char* text, std::size_t length)
{
    tokens.clear();
    pendingCount = 0;
    pendingIndex = 0;
    start = pos = text;
    end = text ? text + length : text;
    if (text) {
        const void* zero = std::memchr(text, 0, length);
        if (zero)
            end = static_cast<const char*>(zero);
    }
}

// Refills pending from pos and returns its first view, or null when no token is left. The old
// slots are overwritten, so a view must be used before the next batch is cut. The helpers work on
// pos and not on the local p, so pos is set before each call and read back after it.
const OpalJSONTokenView* OpalJSONLexer::ScanMore()
{
    // Tokens are cut in batches, so a reader pays one call per batch rather
    // than per token. Blanks, the separators and brackets of JSON, strings,
    // numbers and words, which make up most of a text, are cut here;
    // NextToken does the rest. Each round adds at most two tokens.
    pendingCount = 0;
    pendingIndex = 0;
    const char* p = pos;
    while (p < end && pendingCount + 2 <= kBatch) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsBlank(c)) {
            pos = p;
            SkipWhitespace(true);
            p = pos;
            if (p >= end)
                break;
            c = static_cast<unsigned char>(*p);
        }
        switch (c) {
        case ',':
        case ':':
        case '[':
        case ']':
        case '}':
            // The byte itself serves as the kind, as in ReadOperator, so both paths give the same
            // token.
            AddToken(c, p, 1, p);
            ++p;
            continue;
        default: break;
        }
        pos = p;
        if (c == '"' || c == '\'')
            ReadString();
        else if (IsDigit(c))
            ReadNumber();
        else if (IsWordStart(c))
            ReadWord();
        else
            NextToken();
        // Without progress the loop would never end.
        if (pos == p)
            break;
        p = pos;
    }
    pos = p;
    return pendingCount ? &pending[pendingIndex++] : nullptr;
}

// The returned token is overwritten by the next call, so a caller that keeps it must copy it or
// move it out, as Tokenize does.
OpalJSONToken* OpalJSONLexer::Next()
{
    const OpalJSONTokenView* view = Scan();
    if (!view)
        return nullptr;
    // The slot is reused, so its text mostly keeps enough capacity and needs
    // no allocation.
    current.kind = view->kind;
    current.offset = view->offset;
    current.text.clear();
    view->AppendText(current.text);
    return &current;
}

// Stops at the first error token, which is then the last entry of tokens, after the good ones
// before it. An empty text gives true and no tokens.
bool OpalJSONLexer::Tokenize(const char* text, std::size_t length)
{
    Begin(text, length);
    while (OpalJSONToken* token = Next()) {
        tokens.push_back(std::move(*token));
        if (OpalJSONToken::IsErrorKind(tokens.back().kind))
            return false;
    }
    return true;
}

void OpalJSONLexer::AddToken(int kind, const char* from, std::size_t count, const char* offsetOf, bool escaped)
{
    OpalJSONTokenView& t = pending[pendingCount++];
    t.kind = kind;
    t.text = from;
    t.length = count;
    t.offset = offsetOf ? static_cast<int>(offsetOf - start) : -1;
    t.escaped = escaped;
}

// A run of blanks gives at most one LineBreak, however many line feeds it holds; that token is
// empty and has offset -1.
void OpalJSONLexer::SkipWhitespace(bool reportLineBreak)
{
    bool lineFeed = false;
    while (pos < end && IsBlank(static_cast<unsigned char>(*pos))) {
        lineFeed |= *pos == '\n';
        ++pos;
    }
    if (lineFeed && reportLineBreak)
        AddToken(OpalJSONToken::LineBreak, pos, 0, nullptr);
}

// Skips one comment when one starts here; true when it did.
bool OpalJSONLexer::SkipComment()
{
    if (end - pos < 2)
        return false;
    if (*pos == '#' || (pos[0] == '/' && pos[1] == '/')) {
        const void* lf = std::memchr(pos, '\n', static_cast<std::size_t>(end - pos));
        if (!lf) {
            pos = end;
        } else {
            // The line feed goes with the comment, so no LineBreak is reported for it.
            pos = static_cast<const char*>(lf) + 1;
        }
        return true;
    }
    if (pos[0] == '/' && pos[1] == '*') {
        const char* p = pos + 2;
        while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
            ++p;
        pos = (p + 1 < end) ? p + 2 : end;
        return true;
    }
    return false;
}

void OpalJSONLexer::NextToken()
{
    SkipWhitespace(true);
    while (pos < end && (*pos == '#' || *pos == '/') && SkipComment())
        SkipWhitespace(false);
    if (pos >= end || *pos == 0)
        return;

    const unsigned char c = static_cast<unsigned char>(*pos);
    if (IsOperatorByte(c)) {
        // When ReadCData returns false, '{' is read as an operator instead.
        if (c == '{' && pos + 1 < end && pos[1] == '!' && ReadCData())
            return;
        ReadOperator();
    } else if (IsWordStart(c)) {
        ReadWord();
    } else if (c == '"' || c == '\'') {
        ReadString();
    } else if (c == '.' || IsDigit(c)) {
        ReadNumber();
    } else {
        AddToken(OpalJSONToken::Error, pos, (pos + 1 < end) ? 2 : 1, pos);
        ++pos;
    }
}

void OpalJSONLexer::ReadWord()
{
    const char* from = pos;
    while (pos < end && IsWordByte(static_cast<unsigned char>(*pos)))
        ++pos;
    AddToken(OpalJSONToken::Word, from, static_cast<std::size_t>(pos - from), from);
}

// Takes no leading sign: "-5" gives the operator '-' and then the number 5. "2e+5" is one number,
// while "1.2.3" stops at the second dot with the error token "1.2.". An 'e' needs a digit or a
// sign after it, so "1ex" is an error as a whole.
void OpalJSONLexer::ReadNumber()
{
    const char* from = pos;
    bool dot = false;
    bool exponent = false;
    int kind = OpalJSONToken::Number;
    while (pos < end) {
        const unsigned char c = static_cast<unsigned char>(*pos);
        if (IsDigit(c)) {
            ++pos;
        } else if (c == '.') {
            if (dot && !exponent) {
                ++pos;
                kind = OpalJSONToken::Error;
                break;
            }
            dot = true;
            ++pos;
        } else if (c == 'e' || c == 'E') {
            const unsigned char next = (pos + 1 < end) ? static_cast<unsigned char>(pos[1]) : 0;
            if (next != '+' && next != '-' && !IsDigit(next)) {
                pos += (pos + 1 < end) ? 2 : 1;
                kind = OpalJSONToken::Error;
                break;
            }
            exponent = true;
            pos += 1;
            if (next == '+' || next == '-') {
                ++pos;
                if (pos < end && (*pos == '+' || *pos == '-')) {
                    ++pos;
                    kind = OpalJSONToken::Error;
                    break;
                }
            }
        } else {
            break;
        }
    }
    AddToken(kind, from, static_cast<std::size_t>(pos - from), from);
}

// The token leaves out the quotes: "ab" at the start of a text has offset 1 and length 2. Only the
// quote that opened the string closes it, so the other kind may stand inside, and a string may run
// over several lines.
void OpalJSONLexer::ReadString()
{
    const char quote = *pos;
    if (end - pos < 2) {
        AddToken(OpalJSONToken::Error, pos, static_cast<std::size_t>(end - pos), pos);
        pos = end;
        return;
    }
    const char* content = pos + 1;
    const char* p = content;
    const char* last = end;  // no zero byte before it (see Begin)
    bool escapes = false;
    for (; p < last; ++p) {
        const char c = *p;
        if (c == quote)
            break;
        if (c == '\\') {
            escapes = true;
            // Steps over the escaped byte, so an escaped quote does not end the string.
            if (p + 1 < last)
                ++p;
        }
    }
    if (p >= last) {
        AddToken(OpalJSONToken::Error, content, static_cast<std::size_t>(p - content), content);
        pos = p;
        return;
    }
    AddToken(OpalJSONToken::String, content, static_cast<std::size_t>(p - content), content, escapes);
    pos = p + 1;
}

// Skips to the first '[', which another must follow, and takes everything up to "]]": {![[a}b]]}
// gives a}b. On false neither pos nor the batch has changed, so the caller can read the same bytes
// another way.
bool OpalJSONLexer::ReadCData()
{
    const char* p = pos + 1;
    while (p < end && *p != 0 && *p != '[')
        ++p;
    if (p + 1 >= end || *p != '[' || p[1] != '[')
        return false;
    const char* content = p + 2;
    const char* q = content;
    while (q + 1 < end && !(q[0] == ']' && q[1] == ']'))
        ++q;
    if (q + 1 >= end)
        return false;
    AddToken(OpalJSONToken::CData, content, static_cast<std::size_t>(q - content), content);
    const char* after = q + 2;
    // Bytes between "]]" and the next '}' are dropped; without a '}' the rest of the text is.
    const void* brace = std::memchr(after, '}', static_cast<std::size_t>(end - after));
    pos = brace ? static_cast<const char*>(brace) + 1 : end;
    return true;
}

void OpalJSONLexer::ReadOperator()
{
    static const struct {
        char text[3];
        int kind;
    } pairs[] = {
        {"!=", OpalJSONToken::NotEqual},  {"%=", OpalJSONToken::ModAssign},    {"*=", OpalJSONToken::MulAssign},
        {"+=", OpalJSONToken::AddAssign}, {"-=", OpalJSONToken::SubAssign},    {"/=", OpalJSONToken::DivAssign},
        {"<=", OpalJSONToken::LessEqual}, {"<>", OpalJSONToken::NotEqual},     {"<<", OpalJSONToken::ShiftLeft},
        {"==", OpalJSONToken::Equal},     {">=", OpalJSONToken::GreaterEqual}, {">>", OpalJSONToken::ShiftRight},
    };
    // Every two-character operator ends in '=', '<' or '>'.
    if (pos + 1 < end && (pos[1] == '=' || pos[1] == '<' || pos[1] == '>')) {
        for (const auto& op : pairs) {
            if (pos[0] == op.text[0] && pos[1] == op.text[1]) {
                AddToken(op.kind, pos, 2, pos);
                pos += 2;
                return;
            }
        }
    }
    // No pair matched, so one byte is taken: ">>=" gives ShiftRight and then Assign, and "&&"
    // gives two Word tokens. Operators without a case of their own use the byte as their kind.
    int kind;
    switch (*pos) {
    case '<': kind = OpalJSONToken::Less; break;
    case '>': kind = OpalJSONToken::Greater; break;
    case '&':
    case '|': kind = OpalJSONToken::Word; break;
    case ';': kind = OpalJSONToken::Semicolon; break;
    case '=': kind = OpalJSONToken::Assign; break;
    case '?': kind = OpalJSONToken::Question; break;
    default: kind = static_cast<unsigned char>(*pos); break;
    }
    AddToken(kind, pos, 1, pos);
    ++pos;
}
