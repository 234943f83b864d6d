/*
 * Changes only the interpolation: `end` is an amount added to the start value, so start 10 with
 * value 5 passes 12.5 at t = 0.5 and ends at 15. Parsing, timing and writing are inherited, and
 * the inherited speed calculation works because it measures through this override.
 */
#include "sources/opal/Animation/mutators/framework/MutatePropertyOffset.h"

#include <cmath>

namespace OpalAnimation {

void MutatePropertyOffset::Interpolate(PropertyValue& v, float t) const
{
    switch (end.type) {
    case PropertyValue::kInt: v.i += static_cast<int>(static_cast<float>(end.i) * t); break;
    case PropertyValue::kFloat: v.c[0] += end.c[0] * t; break;
    case PropertyValue::kBool:
        if (std::fabs(t - 1.0f) < 0.01f)
            v.b = end.b;
        break;
    // The third component keeps its start value.
    case PropertyValue::kPoint:
        v.c[0] += end.c[0] * t;
        v.c[1] += end.c[1] * t;
        break;
    case PropertyValue::kFour:
        for (int k = 0; k < 4; ++k)
            v.c[k] += end.c[k] * t;
        break;
    default: break;
    }
}

}  // namespace OpalAnimation
