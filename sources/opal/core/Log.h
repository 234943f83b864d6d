#pragma once

// The high layer's two ways into the log. Both write one line, unchanged: a
// '%' that the text brings in is never read as a format again.

namespace Opal {

void LogString(const char* text);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Opal
