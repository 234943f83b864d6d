#pragma once

// Brick kinds, blocker flags and the pure rules on them: which bricks may be
// picked, swapped or matched, and when two kinds count as the same. Every
// rule of the board that compares kinds goes through BrickKindsMatch.

#include <cstdint>

// The kind of a brick (a plain int so that level files and saved games carry
// it unchanged). 43..51 are never stored: a brick in a sack of colour c
// reports 42 + c.
namespace BrickKind {
enum : int32_t {
    None = 0,
    ColourFirst = 1,
    ColourLast = 9,
    ButterflyFirst = 10,
    ButterflyLast = 18,
    Hammer = 19,
    Bomb1 = 20,
    Bomb2 = 21,
    Bomb3 = 22,
    Bomb4 = 23,
    Fluids = 24,
    Magnet = 25,
    Row = 26,
    Column = 27,
    BonusFirst = 19,
    BonusLast = 29,
    Stone1 = 30,
    Stone4 = 33,
    Lava = 34,
    Faller = 35,
    Skull = 36,
    Statue1 = 37,
    Statue3 = 39,
    Placeholder = 40,
    AnyButterfly = 41,
    AnyColour = 42,
    SackFirst = 43,
    SackLast = 51,
};
}  // namespace BrickKind

// Blocker bits of a brick. Within one family the lowest set bit decides the
// level.
namespace BrickFlag {
enum : int32_t {
    Bonus = 1,
    Chain1 = 2,
    Chain2 = 4,
    Box1 = 8,
    Box2 = 16,
    Box3 = 32,
    Box4 = 64,
    Locker1 = 128,
    Locker2 = 256,
    Ice1 = 512,
    Ice2 = 1024,
    Chains = Chain1 | Chain2,
    Boxes = Box1 | Box2 | Box3 | Box4,
    Lockers = Locker1 | Locker2,
    Ices = Ice1 | Ice2,
};
}  // namespace BrickFlag

inline bool IsColourKind(int32_t kind)
{
    return kind >= BrickKind::ColourFirst && kind <= BrickKind::ColourLast;
}
inline bool IsButterflyKind(int32_t kind)
{
    return kind >= BrickKind::ButterflyFirst && kind <= BrickKind::ButterflyLast;
}
inline bool IsBonusKind(int32_t kind)
{
    return kind >= BrickKind::BonusFirst && kind <= BrickKind::BonusLast;
}
inline bool IsStoneKind(int32_t kind)
{
    return kind >= BrickKind::Stone1 && kind <= BrickKind::Stone4;
}
inline bool IsStatueKind(int32_t kind)
{
    return kind >= BrickKind::Statue1 && kind <= BrickKind::Statue3;
}

// The levels and rules below are inline: the board's update and painter ask
// them for every cell several times a frame.
inline int GetChainLevel(int32_t flags)
{
    if (flags & BrickFlag::Chain1)
        return 1;
    return (flags & BrickFlag::Chain2) ? 2 : 0;
}
inline int GetBoxLevel(int32_t flags)
{
    if (flags & BrickFlag::Box1)
        return 1;
    if (flags & BrickFlag::Box2)
        return 2;
    if (flags & BrickFlag::Box3)
        return 3;
    return (flags & BrickFlag::Box4) ? 4 : 0;
}
inline int GetLockerLevel(int32_t flags)
{
    if (flags & BrickFlag::Locker1)
        return 1;
    return (flags & BrickFlag::Locker2) ? 2 : 0;
}
inline int GetFrozenLevel(int32_t flags)
{
    if (flags & BrickFlag::Ice1)
        return 1;
    return (flags & BrickFlag::Ice2) ? 2 : 0;
}
inline int GetStatueLevel(int32_t kind)
{
    return IsStatueKind(kind) ? kind - BrickKind::Statue1 + 1 : 0;
}

// Colour bricks, butterflies and skulls without chain or ice.
inline bool IsMatchableBrick(int32_t kind, int32_t flags)
{
    if (flags & (BrickFlag::Chains | BrickFlag::Ices))
        return false;
    return IsColourKind(kind) || IsButterflyKind(kind) || kind == BrickKind::Skull;
}
// Anything but a locked or chained brick or a statue may leave its cell.
inline bool IsSwappableBrick(int32_t kind, int32_t flags)
{
    if (flags & (BrickFlag::Lockers | BrickFlag::Chains))
        return false;
    return !IsStatueKind(kind);
}
// What the player may pick: no locker, box or ice, no statue, not kind 40.
inline bool IsMovableBrick(int32_t kind, int32_t flags)
{
    if (flags & (BrickFlag::Lockers | BrickFlag::Boxes | BrickFlag::Ices))
        return false;
    return !IsStatueKind(kind) && kind != BrickKind::Placeholder;
}
// Loosely a colour, its butterfly and a sack of that colour are one colour and
// stones of every level are one stone; strictly only equal kinds and "any
// butterfly" against a butterfly are the same.
//
// The line searches compare neighbours on every step: equal kinds and two
// different plain colours are answered inline, every other pair by the whole
// rule out of line.
bool BrickKindsMatchWholeRule(int32_t a, int32_t b, bool strict);
inline bool BrickKindsMatch(int32_t a, int32_t b, bool strict)
{
    if (a == b)
        return true;
    if (IsColourKind(a) && IsColourKind(b))
        return false;
    return BrickKindsMatchWholeRule(a, b, strict);
}
