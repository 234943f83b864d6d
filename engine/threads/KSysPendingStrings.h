#pragma once

#include <functional>

#include "engine/system/KString.h"

// One process-wide list of strings guarded by its own lock. Nothing in the
// program adds to it; the social services test and prune it.
class KSysPendingStrings {
public:
    static bool hasPending();
    // Erases every string for which `predicate` is true, keeping the order of
    // the rest.
    static void removeIf(const std::function<bool(const KString&)>& predicate);
};
