/*
 * Writes the broken rule to standard error and the log, then aborts, so control never returns to
 * the caller.
 */
#include "engine/system/VeltraAssert.h"

#include <cstdio>
#include <cstdlib>

#include "engine/system/KLog.h"

void veltraAssertFailed(const char* rule, const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "ASSERTION FAILED: %s (%s) at %s:%d\n", rule, condition, file, line);
    KLog::print("ASSERTION FAILED: %s (%s) at %s:%d", rule, condition, file, line);
    std::abort();
}
