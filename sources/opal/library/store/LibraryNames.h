#pragma once

// How a library orders its entries: names compare with the ASCII capitals
// folded to lower case and every other byte compared as an unsigned value,
// a prefix sorting first. Names that differ only in the case of ASCII letters
// are one key; accented letters in different case are two.

#include <cstddef>

#include "engine/system/KString.h"

namespace Opal {

inline int CompareLibraryNames(const KString& a, const KString& b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + ('a' - 'A'));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct LibraryNameLess {
    bool operator()(const KString& a, const KString& b) const { return CompareLibraryNames(a, b) < 0; }
};

}  // namespace Opal
