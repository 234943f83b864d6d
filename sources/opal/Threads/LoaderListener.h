#pragma once

// What a loader reports to its owner. The resource library (`Opal::Library`)
// implements it and forwards each report to its own listeners. Every call
// arrives on the thread that pumps the loader (the logic thread), or on the
// caller's thread during a blocking run. All empty in the base.

#include "engine/system/KString.h"

namespace OpalThreads {

class LoaderListener {
public:
    virtual ~LoaderListener() = default;
    // A background run began.
    virtual void OnLoadStarted() {}
    // Never sent; kept for listeners that implement it.
    virtual void OnLoadNotify() {}
    // A background run has finished every item.
    virtual void OnLoadFinished() {}
    // After each finished item of a background run (0..1), and 1 at its end.
    virtual void OnLoadProgress(float fraction) { static_cast<void>(fraction); }
    // An item failed; the message is its description.
    virtual void OnLoadError(const KString& message) { static_cast<void>(message); }
};

}  // namespace OpalThreads
