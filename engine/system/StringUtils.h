#pragma once

#include <string>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends the pieces between delimiter bytes (runs give no empty pieces); an
// empty delimiter set splits at white space.
void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& delimiters);
void SplitKString(const KString& text, std::vector<KString>& out, const KString& delimiters);
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);
// Clears `out`, then appends one integer per comma-separated field.
void ParseIntList(const std::string& text, std::vector<int>& out);
std::string ToLowerAscii(const std::string& text);
KString UnescapeString(const KString& text);
KString EscapeString(const KString& text, char quote);
KString EscapeIfNeeded(const KString& text, char quote);
KString DecodeXmlEntities(const KString& text);
KString EncodeXmlEntities(const KString& text);

}  // namespace Opal
