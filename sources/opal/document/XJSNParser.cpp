#include <cstdio>

#include "engine/system/StringUtils.h"
#include "sources/opal/document/XJSN.h"
#include "sources/opal/text/OpalJSONLexer.h"

namespace Opal {

namespace {
bool IsValueKind(int kind) {
  return kind == OpalJSONToken::Number || kind == OpalJSONToken::Word || kind == OpalJSONToken::String ||
         kind == OpalJSONToken::CData;
}

const char* UnexpectedFormat(int kind) {
  switch (kind) {
    case OpalJSONToken::Number: return "Unexpected Number: %s @ %03d";
    case OpalJSONToken::Word: return "Unexpected Symbol: %s @ %03d";
    case OpalJSONToken::String: return "Unexpected String: %s @ %03d";
    default: return "Unexpected CDATA: %s @ %03d";
  }
}

KString Message(const char* format, const std::string& text, int offset) {
  int n = std::snprintf(nullptr, 0, format, text.c_str(), offset);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(out.data(), out.size() + 1, format, text.c_str(), offset);
  return KString(out);
}

void FeedNumber(GenericDOMBuilder& builder, const std::string& text, bool negate) {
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

bool XJSNParser::Parse(Buffer& buffer) {
  return Parse(reinterpret_cast<const char*>(buffer.GetData()), static_cast<size_t>(buffer.GetDataSize()));
}

bool XJSNParser::Parse(const char* text, size_t size) {
  OpalJSONLexer lexer;
  if (!lexer.Tokenize(text ? text : "", text ? size : 0)) return false;
  const auto& tokens = lexer.GetTokens();
  int prev = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const OpalJSONToken& token = tokens[i];
    if (IsValueKind(token.kind) && IsValueKind(prev)) {
      return m_builder.OnError(Message(UnexpectedFormat(token.kind), token.text, token.offset));
    }
    switch (token.kind) {
      case OpalJSONToken::Number: FeedNumber(m_builder, token.text, false); break;
      case OpalJSONToken::Word: {
        const char* w = token.text.c_str();
        if (KString::compareNoCaseAscii(w, "true") == 0) m_builder.OnBool(true);
        else if (KString::compareNoCaseAscii(w, "false") == 0) m_builder.OnBool(false);
        else if (KString::compareNoCaseAscii(w, "null") == 0 || KString::compareNoCaseAscii(w, "nil") == 0) m_builder.OnNull();
        else if (token.text == "$") m_builder.OnBeginText();
        else if (token.text == "_$") m_builder.OnBeginCDATA();
        else m_builder.OnString(KString(token.text));
        break;
      }
      case OpalJSONToken::String: m_builder.OnString(UnescapeString(KString(token.text))); break;
      case OpalJSONToken::CData: m_builder.OnCDATA(DOMBytes(token.text.begin(), token.text.end())); break;
      case '-':
        if (i + 1 < tokens.size()) {
          const OpalJSONToken& next = tokens[i + 1];
          if (IsValueKind(prev)) {
            return m_builder.OnError(Message("Unexpected Number: -%s @ %03d", next.text, token.offset));
          }
          if (next.kind == OpalJSONToken::Number) {
            FeedNumber(m_builder, next.text, true);
            ++i;
            prev = OpalJSONToken::Number;
            continue;
          }
        }
        break;
      case '{': m_builder.OnBeginElement(); break;
      case '}': m_builder.OnEnd(); break;
      default: break;
    }
    if (m_builder.Failed()) return false;
    prev = token.kind;
  }
  return true;
}

}  // namespace Opal
