#include <cstdio>
#include <cstring>

#include "engine/system/StringUtils.h"
#include "sources/opal/document/XJSN.h"
#include "sources/opal/text/OpalJSONLexer.h"

namespace Opal {

namespace {
bool IsValueKind(int kind)
{
    return kind == OpalJSONToken::Number || kind == OpalJSONToken::Word || kind == OpalJSONToken::String ||
           kind == OpalJSONToken::CData;
}

const char* UnexpectedFormat(int kind)
{
    switch (kind) {
    case OpalJSONToken::Number: return "Unexpected Number: %s @ %03d";
    case OpalJSONToken::Word: return "Unexpected Symbol: %s @ %03d";
    case OpalJSONToken::String: return "Unexpected String: %s @ %03d";
    default: return "Unexpected CDATA: %s @ %03d";
    }
}

KString Message(const char* format, const std::string& text, int offset)
{
    int n = std::snprintf(nullptr, 0, format, text.c_str(), offset);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(out.data(), out.size() + 1, format, text.c_str(), offset);
    return KString(out);
}

// True when the word is `keyword` in any ASCII case; the length is compared
// first, so most words cost no comparison.
bool IsKeyword(const std::string& word, const char* keyword)
{
    return word.size() == std::strlen(keyword) && KString::compareNoCaseAscii(word.c_str(), keyword) == 0;
}

void FeedNumber(GenericDOMBuilder& builder, const std::string& text, bool negate)
{
    KString number(text);
    int i = 0;
    if (number.toInt(&i, 10)) {
        // Negate through unsigned arithmetic so the most negative int stays defined.
        builder.OnInt(negate ? static_cast<int>(0u - static_cast<unsigned>(i)) : i);
        return;
    }
    float f = 0.0f;
    number.toFloat(&f);
    builder.OnFloat(negate ? -f : f);
}
}  // namespace

bool XJSNParser::Parse(Buffer& buffer)
{
    return Parse(reinterpret_cast<const char*>(buffer.GetData()), static_cast<size_t>(buffer.GetDataSize()));
}

bool XJSNParser::Parse(const char* text, size_t size)
{
    // Tokens are read one at a time instead of listing them all first: a list of
    // every token of a large document costs far more memory traffic than the
    // reading itself. A text that fails to tokenize must still fail silently and
    // leave no error in the builder, so an error found on the way is only
    // reported once the rest of the text is known to tokenize.
    OpalJSONLexer lexer;
    lexer.Begin(text ? text : "", text ? size : 0);
    KString error;
    enum class Deferred { None, Message, BeginElement, BeginText, BeginCDATA } deferred = Deferred::None;
    auto fail = [&](KString message) {
        deferred = Deferred::Message;
        error = std::move(message);
    };
    // The builder refuses a node past its depth limit with an error of its own;
    // that call is only made once the text is known to tokenize.
    auto roomFor = [&](Deferred call) {
        if (m_builder.Depth() <= GenericDOMBuilder::kMaxDepth)
            return true;
        deferred = call;
        return false;
    };
    int prev = 0;
    OpalJSONToken* token = lexer.Next();
    while (token) {
        const int kind = token->kind;
        if (OpalJSONToken::IsErrorKind(kind))
            return false;
        if (IsValueKind(kind) && IsValueKind(prev)) {
            fail(Message(UnexpectedFormat(kind), token->text, token->offset));
            break;
        }
        OpalJSONToken* lookahead = nullptr;  // a token already read past `token`
        switch (kind) {
        case OpalJSONToken::Number: FeedNumber(m_builder, token->text, false); break;
        case OpalJSONToken::Word: {
            const std::string& w = token->text;
            if (IsKeyword(w, "true"))
                m_builder.OnBool(true);
            else if (IsKeyword(w, "false"))
                m_builder.OnBool(false);
            else if (IsKeyword(w, "null") || IsKeyword(w, "nil"))
                m_builder.OnNull();
            else if (w == "$") {
                if (roomFor(Deferred::BeginText))
                    m_builder.OnBeginText();
            } else if (w == "_$") {
                if (roomFor(Deferred::BeginCDATA))
                    m_builder.OnBeginCDATA();
            } else
                m_builder.OnString(KString(std::move(token->text)));
            break;
        }
        case OpalJSONToken::String: {
            KString s(std::move(token->text));
            if (s.std::string::find('\\') == std::string::npos)
                m_builder.OnString(s);
            else
                m_builder.OnString(UnescapeString(s));
            break;
        }
        case OpalJSONToken::CData: m_builder.OnCDATA(DOMBytes(token->text.begin(), token->text.end())); break;
        case '-': {
            const int offset = token->offset;
            lookahead = lexer.Next();  // `token` is no longer valid from here
            if (!lookahead)
                break;
            if (OpalJSONToken::IsErrorKind(lookahead->kind))
                return false;
            if (IsValueKind(prev)) {
                fail(Message("Unexpected Number: -%s @ %03d", lookahead->text, offset));
                break;
            }
            if (lookahead->kind == OpalJSONToken::Number) {
                FeedNumber(m_builder, lookahead->text, true);
                prev = OpalJSONToken::Number;
                token = lexer.Next();
                continue;
            }
            break;
        }
        case '{':
            if (roomFor(Deferred::BeginElement))
                m_builder.OnBeginElement();
            break;
        case '}': m_builder.OnEnd(); break;
        default: break;
        }
        if (deferred != Deferred::None)
            break;
        if (m_builder.Failed())
            return false;
        prev = kind;
        token = lookahead ? lookahead : lexer.Next();
    }
    if (deferred == Deferred::None)
        return true;
    // Only a text that tokenizes to its end reports the error.
    while (OpalJSONToken* rest = lexer.Next()) {
        if (OpalJSONToken::IsErrorKind(rest->kind))
            return false;
    }
    switch (deferred) {
    case Deferred::BeginElement: m_builder.OnBeginElement(); break;
    case Deferred::BeginText: m_builder.OnBeginText(); break;
    case Deferred::BeginCDATA: m_builder.OnBeginCDATA(); break;
    default: m_builder.OnError(error); break;
    }
    return false;
}

}  // namespace Opal
