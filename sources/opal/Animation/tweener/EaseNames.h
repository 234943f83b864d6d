#pragma once

// Easing families and curve kinds, with the names documents use for them.
// Parsing ignores ASCII case and reads any unknown text as 0, so a document
// never produces a number outside the tables.

#include "engine/system/KString.h"

namespace OpalTweener {

// Numbers are stored in mutators; keep them.
enum EaseFunc : int {
    LINEAR = 0,
    SINE = 1,
    QUINTIC = 2,
    QUARTIC = 3,
    QUADRATIC = 4,
    EXPONENTIAL = 5,
    ELASTIC = 6,
    CUBIC = 7,
    CIRCULAR = 8,
    BOUNCE = 9,
    BACK = 10,
    STEP = 11,
};
constexpr int kEaseFuncCount = 12;

enum EaseType : int {
    EASE_NONE = 0,
    EASE_IN = 1,
    EASE_OUT = 2,
    EASE_IN_OUT = 3,
};
constexpr int kEaseTypeCount = 4;

// "NONE" and "LINEAR" both read as LINEAR.
EaseFunc ParseEaseFunc(const KString& text);
// "NONE" for a number outside the table.
const char* EaseFuncName(int value);
EaseType ParseEaseType(const KString& text);
// "EASE_NONE" for a number outside the table.
const char* EaseTypeName(int value);

}  // namespace OpalTweener
