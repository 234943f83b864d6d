#pragma once

// The library's exception guard: runs an operation and, when an exception
// passes through it, writes the operation's line (with the name) and throws
// the exception on. Internal to the library.

#include <utility>

#include "engine/system/KString.h"
#include "sources/opal/core/Log.h"

namespace Opal {

template <typename Call>
auto GuardLibraryCall(const char* failureLine, const KString& name, Call&& call) -> decltype(call())
{
    try {
        return call();
    } catch (...) {
        LogPrintf(failureLine, name.c_str());
        throw;
    }
}

}  // namespace Opal
