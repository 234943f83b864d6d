#include "game/kinds/BrickKinds.h"

namespace {

// True when one of the pair is `x` and the other `y`.
bool EitherWay(int32_t a, int32_t b, int32_t x, int32_t y)
{
    return (a == x && b == y) || (a == y && b == x);
}

// The colour (1..9) a kind stands for as colour, butterfly or sack; 0 for none.
int32_t ColourOf(int32_t kind, bool withSack)
{
    if (IsColourKind(kind))
        return kind;
    if (IsButterflyKind(kind))
        return kind - 9;
    if (withSack && kind >= BrickKind::SackFirst && kind <= BrickKind::SackLast)
        return kind - BrickKind::AnyColour;
    return 0;
}

}  // namespace

bool BrickKindsMatchWholeRule(int32_t a, int32_t b, bool strict)
{
    if (a == b)
        return true;
    if (!strict) {
        const int32_t c = IsColourKind(a) ? a : (IsColourKind(b) ? b : 0);
        if (c != 0 && EitherWay(a, b, c, c + 9))
            return true;
    }
    if ((a == BrickKind::AnyButterfly && IsButterflyKind(b)) || (b == BrickKind::AnyButterfly && IsButterflyKind(a)))
        return true;
    if (strict)
        return false;
    // A colour or its butterfly against the sack of that colour.
    const bool aSack = a >= BrickKind::SackFirst && a <= BrickKind::SackLast;
    const bool bSack = b >= BrickKind::SackFirst && b <= BrickKind::SackLast;
    if (aSack != bSack) {
        const int32_t plain = aSack ? b : a;
        const int32_t sack = aSack ? a : b;
        if (ColourOf(plain, false) != 0 && ColourOf(plain, false) == ColourOf(sack, true))
            return true;
    }
    return IsStoneKind(a) && IsStoneKind(b);
}
