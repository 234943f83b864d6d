#include "sources/opal/properties/PropertyNumbers.h"

#include "sources/opal/core/Log.h"

namespace Opal {

void LogNumberLeftOut(const KString& document, const char* kind, const KString& name, const KString& text,
                      const char* why)
{
    if (text.empty()) {
        LogPrintf("ERROR: %s: the %s '%s' has no value; the entry is left out", document.c_str(), kind, name.c_str());
        return;
    }
    LogPrintf("ERROR: %s: the %s '%s' is %s, %s; the entry is left out", document.c_str(), kind, name.c_str(),
              text.c_str(), why);
}

}  // namespace Opal
