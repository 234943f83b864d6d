// Name checks of the document writers.
#pragma once

namespace Opal {

// ASCII letters, digits and '_' (plus '$' when `allowDollar`).
inline bool IsValidWriterName(const char* name, bool allowDollar)
{
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  (allowDollar && c == '$');
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace Opal
