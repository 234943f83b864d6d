/*
 * Tests and prunes one process-wide string list, each operation holding the list's lock from start
 * to end.
 */
#include "engine/threads/KSysPendingStrings.h"

#include <algorithm>
#include <vector>

#include "engine/threads/KSysLock.h"

namespace {

struct PendingStrings {
    KSysLock lock;
    std::vector<KString> strings;
};

PendingStrings& pending()
{
    static PendingStrings instance;
    return instance;
}

}  // namespace

bool KSysPendingStrings::hasPending()
{
    PendingStrings& p = pending();
    KSysLockGuard guard(&p.lock);
    return !p.strings.empty();
}

void KSysPendingStrings::removeIf(const std::function<bool(const KString&)>& predicate)
{
    if (!predicate)
        return;
    PendingStrings& p = pending();
    // The predicate runs under this lock, so a slow one holds up every other user of the list.
    KSysLockGuard guard(&p.lock);
    p.strings.erase(std::remove_if(p.strings.begin(), p.strings.end(), predicate), p.strings.end());
}
