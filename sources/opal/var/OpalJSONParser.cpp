#include "sources/opal/var/OpalJSONParser.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/system/StringCompare.h"
#include "engine/system/StringUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/text/DecimalText.h"

namespace {

enum class Keyword { None, True, False, Null };

// The keyword a word spells in any ASCII case. The length is tested first so
// that most words cost no comparison at all.
Keyword KeywordOf(const OpalJSONTokenView& word)
{
    // Copied so the comparison has its terminating zero.
    char w[8] = {};
    if (word.length >= sizeof w)
        return Keyword::None;
    std::memcpy(w, word.text, word.length);
    switch (word.length) {
    case 3: return Opal::StringCompare(w, "nil") == 0 ? Keyword::Null : Keyword::None;
    case 4:
        if (Opal::StringCompare(w, "true") == 0)
            return Keyword::True;
        return Opal::StringCompare(w, "null") == 0 ? Keyword::Null : Keyword::None;
    case 5: return Opal::StringCompare(w, "false") == 0 ? Keyword::False : Keyword::None;
    default: return Keyword::None;
    }
}

// Number, word, string and CDATA tokens are values.
bool IsValueKind(int kind)
{
    constexpr unsigned kValueKinds = 1u << OpalJSONToken::Number | 1u << OpalJSONToken::Word |
                                     1u << OpalJSONToken::String | 1u << OpalJSONToken::CData;
    return kind >= 0 && kind < 32 && ((kValueKinds >> kind) & 1u);
}

}  // namespace

OpalJSONParser::OpalJSONParser()
{
    values.reserve(128);
}

bool OpalJSONParser::Report(const std::string& message)
{
    // Logged once the whole text is known to tokenize: a text the tokenizer
    // rejects fails silently.
    error = message;
    reports.push_back(message);
    return false;
}

bool OpalJSONParser::ReportUnexpected(const OpalJSONTokenView& token, int previousKind)
{
    if (!IsValueKind(previousKind))
        Report("Root must be Object or Array.");
    const char* what = token.kind == OpalJSONToken::Number ? "Number"
                       : token.kind == OpalJSONToken::Word ? "Symbol"
                                                           : "String";
    return Report(Opal::FormatString("Unexpected %s: %s @ %03d", what, token.Text().c_str(), token.offset));
}

Opal::OpalVar OpalJSONParser::ReadNumber(std::string_view t)
{
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // Floats are read as digits, '.', digits: an exponent is ignored (stored
    // files rely on it).
    auto asFloat = [&] { return Opal::OpalVar(Opal::ReadDecimalFloat(first, last)); };
    if (t.find('.') != std::string_view::npos)
        return asFloat();

    // Automatic base: a leading 0 makes the digits octal; reading stops at the
    // first byte that is not a digit of the base, so an exponent is ignored.
    const bool negative = !t.empty() && t[0] == '-';
    const std::size_t digits = negative ? 1 : 0;
    const int base = (t.size() > digits + 1 && t[digits] == '0') ? 8 : 10;
    if (negative) {
        int64_t v = 0;
        if (std::from_chars(first, last, v, base).ec == std::errc::result_out_of_range)
            return asFloat();
        if (v >= INT32_MIN)
            return Opal::OpalVar(static_cast<int32_t>(v));
        return Opal::OpalVar(v);
    }
    uint64_t u = 0;
    if (std::from_chars(first, last, u, base).ec == std::errc::result_out_of_range)
        return asFloat();
    if (u <= UINT32_MAX)  // from 2^31 up the same 32 bits read back as a negative int
        return Opal::OpalVar(static_cast<int32_t>(static_cast<uint32_t>(u)));
    if (u <= static_cast<uint64_t>(INT64_MAX))
        return Opal::OpalVar(static_cast<int64_t>(u));
    return Opal::OpalVar(u);
}

void OpalJSONParser::BuildArray(std::size_t placeholder)
{
    Opal::OpalVarArray array;
    array.reserve(values.size() - placeholder - 1);
    for (std::size_t i = placeholder + 1; i < values.size(); ++i)
        array.push_back(std::move(values[i]));
    values.resize(placeholder + 1);
    values[placeholder] = std::move(array);
}

void OpalJSONParser::BuildMap(std::size_t placeholder)
{
    // Pairs are key, value; with an odd count the first value has no partner.
    // Keys that are not strings stand as their string conversion.
    const std::size_t count = values.size() - placeholder - 1;
    const std::size_t first = placeholder + 1 + (count % 2);
    for (std::size_t i = first; i + 1 < values.size(); i += 2)
        if (!values[i].Get<std::string>())
            values[i] = Opal::OpalVar(Opal::OpalVarToString(values[i]));
    Opal::OpalVarMap map = Opal::OpalVarMap::TakePairs(values.data() + first, count / 2);
    values.resize(placeholder + 1);
    values[placeholder] = std::move(map);
}

bool OpalJSONParser::Parse(const char* text, std::size_t length)
{
    error.clear();
    reports.clear();
    values.clear();
    containers.clear();
    lexer.Begin(text, length);
    int previous = 0;
    const OpalJSONTokenView* token;
    while ((token = lexer.Scan())) {
        const int kind = token->kind;
        // Separators only end the value before them.
        if (kind == ',' || kind == ':') {
            previous = kind;
            continue;
        }
        if (OpalJSONToken::IsErrorKind(kind) || !Step(*token, previous))
            break;
        previous = kind;
    }
    // After a grammar error the rest of the text is only checked for a
    // tokenizer failure, which fails silently.
    if (token && !OpalJSONToken::IsErrorKind(token->kind)) {
        while ((token = lexer.Scan()) && !OpalJSONToken::IsErrorKind(token->kind)) {}
    }
    if (token) {
        error.clear();
        return false;
    }
    for (const std::string& message : reports)
        Opal::LogString(("Error: OpalJSONParser:" + message).c_str());
    return reports.empty();
}

bool OpalJSONParser::Step(const OpalJSONTokenView& token, int previous)
{
    switch (token.kind) {
    case OpalJSONToken::Number:
    case OpalJSONToken::Word:
    case OpalJSONToken::String:
        if (IsValueKind(previous) || containers.empty())
            return ReportUnexpected(token, previous);
        PushValue(token, previous);
        break;
    case '[':
    case '{':
        if (containers.size() >= kMaxDepth)
            return Report("Containers nested too deep.");
        containers.push_back(values.size());
        values.emplace_back();
        break;
    case ']':
    case '}':
        if (containers.empty())
            return Report(token.kind == ']' ? "Unexpected End of Array." : "Unexpected End of Object.");
        if (token.kind == ']')
            BuildArray(containers.back());
        else
            BuildMap(containers.back());
        containers.pop_back();
        break;
    default: break;  // separators, line breaks, CDATA and other operators
    }
    return true;
}

void OpalJSONParser::PushValue(const OpalJSONTokenView& token, int previous)
{
    if (token.kind == OpalJSONToken::Number) {
        if (previous == '-') {
            std::string negative(1, '-');
            negative.append(token.text, token.length);
            values.push_back(ReadNumber(negative));
        } else {
            values.push_back(ReadNumber(std::string_view(token.text, token.length)));
        }
        return;
    }
    if (token.kind == OpalJSONToken::Word) {
        switch (KeywordOf(token)) {
        case Keyword::True: values.emplace_back(true); return;
        case Keyword::False: values.emplace_back(false); return;
        case Keyword::Null: values.emplace_back(); return;
        case Keyword::None: break;  // any other word is a string
        }
    }
    // Strings without escapes are copied once, straight from the text.
    if (token.escaped)
        values.emplace_back(token.Text());
    else
        values.emplace_back(token.text, token.length);
}

Opal::OpalVar OpalJSONParser::TakeResult()
{
    if (values.empty())
        return Opal::OpalVar();
    Opal::OpalVar top = std::move(values.back());
    values.clear();
    return top;
}
