#include "sources/opal/var/OpalJSONParser.h"

#include <charconv>
#include <cstdint>

#include "engine/system/StringCompare.h"
#include "engine/system/StringUtils.h"
#include "sources/opal/core/Log.h"

namespace {

enum class Keyword { None, True, False, Null };

// The keyword a word spells in any ASCII case. The length is tested first so
// that most words cost no comparison at all.
Keyword KeywordOf(const std::string& word)
{
    const char* w = word.c_str();
    switch (word.size()) {
    case 3: return Opal::StringCompare(w, "nil") == 0 ? Keyword::Null : Keyword::None;
    case 4:
        if (Opal::StringCompare(w, "true") == 0)
            return Keyword::True;
        return Opal::StringCompare(w, "null") == 0 ? Keyword::Null : Keyword::None;
    case 5: return Opal::StringCompare(w, "false") == 0 ? Keyword::False : Keyword::None;
    default: return Keyword::None;
    }
}

} // namespace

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

bool OpalJSONParser::CheckValue(const OpalJSONToken& token, int previousKind)
{
    bool ok = true;
    if (previousKind == OpalJSONToken::Number || previousKind == OpalJSONToken::Word ||
        previousKind == OpalJSONToken::String || previousKind == OpalJSONToken::CData) {
        ok = false;
    } else if (counts.empty()) {
        Report("Root must be Object or Array.");
        ok = false;
    } else {
        ++counts.back();
    }
    if (ok)
        return true;
    const char* what = token.kind == OpalJSONToken::Number ? "Number"
                       : token.kind == OpalJSONToken::Word ? "Symbol"
                                                           : "String";
    return Report(Opal::FormatString("Unexpected %s: %s @ %03d", what, token.text.c_str(), token.offset));
}

Opal::OpalVar OpalJSONParser::ReadNumber(const std::string& t)
{
    const char* first = t.data();
    const char* last = t.data() + t.size();
    auto asFloat = [&] {
        float f = 0.0f;
        std::from_chars(first, last, f);
        return Opal::OpalVar(f);
    };
    if (t.find('.') != std::string::npos)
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
    if (u <= UINT32_MAX) // from 2^31 up the same 32 bits read back as a negative int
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
    // The first occurrence of a key wins.
    Opal::OpalVarMap map;
    const std::size_t count = values.size() - placeholder - 1;
    for (std::size_t i = placeholder + 1 + (count % 2); i + 1 < values.size(); i += 2)
    {
        std::string* key = values[i].Get<std::string>();
        if (key)
            map.try_emplace(std::move(*key), std::move(values[i + 1]));
        else
            map.try_emplace(Opal::OpalVarToString(values[i]), std::move(values[i + 1]));
    }
    values.resize(placeholder + 1);
    values[placeholder] = std::move(map);
}

bool OpalJSONParser::Parse(const char* text, std::size_t length)
{
    error.clear();
    reports.clear();
    values.clear();
    containers.clear();
    counts.clear();
    lexer.Begin(text, length);
    int previous = 0;
    bool ok = true;
    while (OpalJSONToken* token = lexer.Next()) {
        if (OpalJSONToken::IsErrorKind(token->kind)) {
            error.clear();
            return false;
        }
        if (ok)
            ok = Step(*token, previous);
        previous = token->kind;
    }
    for (const std::string& message : reports)
        Opal::LogString(("Error: OpalJSONParser:" + message).c_str());
    return ok;
}

bool OpalJSONParser::Step(OpalJSONToken& token, int previous)
{
    switch (token.kind) {
    case OpalJSONToken::Number:
        if (!CheckValue(token, previous))
            return false;
        if (previous == '-')
            token.text.insert(token.text.begin(), '-');
        values.push_back(ReadNumber(token.text));
        break;
    case OpalJSONToken::Word:
        if (!CheckValue(token, previous))
            return false;
        switch (KeywordOf(token.text)) {
        case Keyword::True: values.emplace_back(true); break;
        case Keyword::False: values.emplace_back(false); break;
        case Keyword::Null: values.emplace_back(); break;
        case Keyword::None: values.emplace_back(std::move(token.text)); break;
        }
        break;
    case OpalJSONToken::String:
        if (!CheckValue(token, previous))
            return false;
        values.emplace_back(std::move(token.text));
        break;
    case '[':
    case '{':
        if (containers.size() >= kMaxDepth)
            return Report("Containers nested too deep.");
        if (!counts.empty())
            ++counts.back();
        containers.push_back(values.size());
        counts.push_back(0);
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
        counts.pop_back();
        break;
    default:
        break; // separators, line breaks, CDATA and other operators
    }
    return true;
}

Opal::OpalVar OpalJSONParser::TakeResult()
{
    if (values.empty())
        return Opal::OpalVar();
    Opal::OpalVar top = std::move(values.back());
    values.clear();
    return top;
}
