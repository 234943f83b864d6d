/*
 * Turns what is left into a signed change: 7 left gives 7, -3 or -7.
 */
#include "game/match/LimitChange.h"

#include "game/kinds/BrickKinds.h"

int LimitChange(int left, int32_t kind, int groupSize)
{
    if (groupSize > 3)
        return left;
    return kind == BrickKind::Skull ? -(left / 2) : -left;
}
