/*
 * Compares names byte by byte, with a fold that needs no locale.
 */
#include "game/screens/StringCompare.h"

namespace Opal {

namespace {

int Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

}  // namespace

int StringCompare(const KString& a, const KString& b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a.c_str());
    const auto* y = reinterpret_cast<const unsigned char*>(b.c_str());
    for (;; ++x, ++y) {
        const int d = Fold(*x) - Fold(*y);
        // "ab" against "abc" ends with 0 - 99 = -99.
        if (d != 0 || *x == 0)
            return d;
    }
}

}  // namespace Opal
