/*
 * Hands finished text to KLog::print behind a fixed "%s"; LogString turns null into empty text,
 * while LogPrintf drops a null format.
 */
#include "sources/opal/core/Log.h"

#include <cstdarg>

#include "engine/system/KLog.h"
#include "engine/system/KString.h"

namespace Opal {

void LogString(const char* text)
{
    KLog::print("%s", text ? text : "");
}

void LogPrintf(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    KString text = KString::formatV(format, args);
    va_end(args);
    KLog::print("%s", text.c_str());
}

}  // namespace Opal
