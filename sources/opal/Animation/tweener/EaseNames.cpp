/*
 * Turns easing family and curve names into numbers and back. A table position is the enum value,
 * so parsing is a linear scan that casts the matching index, and naming is a bounds-checked
 * lookup.
 */
#include "sources/opal/Animation/tweener/EaseNames.h"

namespace OpalTweener {

namespace {

// The order must follow EaseFunc: "QUADRATIC" sits at index 4 because QUADRATIC is 4. A swapped
// pair would silently change the curve a document gets.
const char* const kFuncNames[kEaseFuncCount] = {"LINEAR",  "SINE",  "QUINTIC",  "QUARTIC", "QUADRATIC", "EXPONENTIAL",
                                                "ELASTIC", "CUBIC", "CIRCULAR", "BOUNCE",  "BACK",      "STEP"};
const char* const kTypeNames[kEaseTypeCount] = {"EASE_NONE", "EASE_IN", "EASE_OUT", "EASE_IN_OUT"};

}  // namespace

EaseFunc ParseEaseFunc(const KString& text)
{
    for (int i = 0; i < kEaseFuncCount; ++i)
        if (KString::compareNoCaseAscii(text.c_str(), kFuncNames[i]) == 0)
            return static_cast<EaseFunc>(i);
    return LINEAR;  // "NONE" and every unknown name
}

const char* EaseFuncName(int value)
{
    // The range is tested before the lookup, so -1 or 12 never indexes the table.
    return value >= 0 && value < kEaseFuncCount ? kFuncNames[value] : "NONE";
}

EaseType ParseEaseType(const KString& text)
{
    for (int i = 0; i < kEaseTypeCount; ++i)
        if (KString::compareNoCaseAscii(text.c_str(), kTypeNames[i]) == 0)
            return static_cast<EaseType>(i);
    return EASE_NONE;
}

const char* EaseTypeName(int value)
{
    return value >= 0 && value < kEaseTypeCount ? kTypeNames[value] : "EASE_NONE";
}

}  // namespace OpalTweener
