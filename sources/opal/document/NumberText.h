// Number texts of the document writers: "%d" and "%f" (six decimals), always
// with '.' whatever the process locale.
#pragma once

#include <charconv>
#include <string>

namespace Opal {

inline std::string IntText(int value)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, res.ptr);
}

inline std::string FloatText(float value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), static_cast<double>(value), std::chars_format::fixed, 6);
    if (res.ec != std::errc())
        return "0.000000";
    return std::string(buf, res.ptr);
}

}  // namespace Opal
