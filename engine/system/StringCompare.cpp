/*
 * Compares through KString's ASCII folding; a null argument equals anything.
 */
#include "engine/system/StringCompare.h"

#include "engine/system/KString.h"

namespace Opal {

int StringCompare(const char* a, const char* b)
{
    return KString::compareNoCaseAscii(a, b);
}

}  // namespace Opal
