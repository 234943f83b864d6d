/*
 * Reports a failed check to the log and to stderr, then aborts, so control never returns to the
 * caller.
 */
#include "sources/opal/Animation/displayobject/DebugCheck.h"

#include <cstdio>
#include <cstdlib>

#include "sources/opal/core/Log.h"

namespace OpalAnimation {

void DebugCheckFailed(const char* what, const char* file, int line)
{
    Opal::LogPrintf("ERROR: check failed: %s (%s:%d)", what, file, line);
    std::fprintf(stderr, "check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

}  // namespace OpalAnimation
