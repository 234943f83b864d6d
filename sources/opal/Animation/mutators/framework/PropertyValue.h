#pragma once

// A typed value of a display-object property, as property mutators read,
// interpolate and write it.

namespace OpalAnimation {

struct PropertyValue {
    enum Type : int { kInt = 0, kFloat = 1, kBool = 2, kPoint = 3, kFour = 4 };

    int type = kInt;
    int i = 0;                              // kInt
    bool b = false;                         // kBool
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // kFloat: c[0]; kPoint: x, y (and a spare third); kFour: r, g, b, a
};

}  // namespace OpalAnimation
