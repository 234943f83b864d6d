#pragma once

#include <string>

namespace Opal {

// ASCII case-insensitive comparison: negative, zero or positive.
int StringCompare(const char* a, const char* b);
inline int StringCompare(const std::string& a, const std::string& b)
{
    return StringCompare(a.c_str(), b.c_str());
}

}  // namespace Opal
