#include "game/kinds/BrickKinds.h"

int GetChainLevel(int32_t flags)
{
    if (flags & BrickFlag::Chain1)
        return 1;
    return (flags & BrickFlag::Chain2) ? 2 : 0;
}

int GetBoxLevel(int32_t flags)
{
    if (flags & BrickFlag::Box1)
        return 1;
    if (flags & BrickFlag::Box2)
        return 2;
    if (flags & BrickFlag::Box3)
        return 3;
    return (flags & BrickFlag::Box4) ? 4 : 0;
}

int GetLockerLevel(int32_t flags)
{
    if (flags & BrickFlag::Locker1)
        return 1;
    return (flags & BrickFlag::Locker2) ? 2 : 0;
}

int GetFrozenLevel(int32_t flags)
{
    if (flags & BrickFlag::Ice1)
        return 1;
    return (flags & BrickFlag::Ice2) ? 2 : 0;
}

int GetStatueLevel(int32_t kind)
{
    return IsStatueKind(kind) ? kind - BrickKind::Statue1 + 1 : 0;
}

bool IsMatchableBrick(int32_t kind, int32_t flags)
{
    if (flags & (BrickFlag::Chains | BrickFlag::Ices))
        return false;
    return IsColourKind(kind) || IsButterflyKind(kind) || kind == BrickKind::Skull;
}

bool IsSwappableBrick(int32_t kind, int32_t flags)
{
    if (flags & (BrickFlag::Lockers | BrickFlag::Chains))
        return false;
    return !IsStatueKind(kind);
}

bool IsMovableBrick(int32_t kind, int32_t flags)
{
    if (flags & (BrickFlag::Lockers | BrickFlag::Boxes | BrickFlag::Ices))
        return false;
    return !IsStatueKind(kind) && kind != BrickKind::Placeholder;
}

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

bool BrickKindsMatch(int32_t a, int32_t b, bool strict)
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
