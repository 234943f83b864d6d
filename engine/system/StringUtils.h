#pragma once

#include <string>
#include <string_view>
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

// How a text reads as a whole decimal int: an optional sign, then digits and
// nothing else (no space, exponent or base prefix).
enum class DecimalRead { Exact, PastRange, NotDecimal };
// Reads the whole of `text`. `out` is its value, the nearest end of the int
// range for a number past it, or 0 for a text that is not a decimal number,
// so a caller can tell a written 0 or a written largest int from both.
[[nodiscard]] DecimalRead ReadDecimalInt(std::string_view text, int& out);
std::string ToLowerAscii(const std::string& text);
KString UnescapeString(const KString& text);
KString EscapeString(const KString& text, char quote);
KString EscapeIfNeeded(const KString& text, char quote);
KString DecodeXmlEntities(const KString& text);
KString EncodeXmlEntities(const KString& text);

}  // namespace Opal
