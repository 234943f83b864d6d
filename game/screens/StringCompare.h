#pragma once

// The one comparison of screen, button, script and event names in the game:
// ASCII letters fold to lower case, every other byte compares as it is.

#include "engine/system/KString.h"

namespace Opal {

// The difference of the first two differing folded bytes, or, where one text
// ends, of the bytes at that position (the end counts as 0); 0 when equal.
int StringCompare(const KString& a, const KString& b);

}  // namespace Opal
