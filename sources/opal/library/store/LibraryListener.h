#pragma once

// What screens and dialogs implement to follow a library's loading. Every
// call arrives on the logic thread (or the caller's thread in a blocking
// load) and names the library, so one listener may follow several.

#include "engine/system/KString.h"

namespace Opal {

class Library;

class LibraryListener {
public:
    virtual ~LibraryListener() = default;
    virtual void OnLibraryFinished(Library* library) { static_cast<void>(library); }
    virtual void OnLibraryProgress(Library* library, float fraction)
    {
        static_cast<void>(library);
        static_cast<void>(fraction);
    }
    // False asks the library to cancel the rest of its load.
    virtual bool OnLibraryError(Library* library, const KString& message)
    {
        static_cast<void>(library);
        static_cast<void>(message);
        return true;
    }
    virtual void OnLibraryStarted(Library* library) { static_cast<void>(library); }
    virtual void OnLibraryNotify(Library* library) { static_cast<void>(library); }
};

}  // namespace Opal
