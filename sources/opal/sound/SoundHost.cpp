/*
 * Keeps the installed host in one atomic pointer, without owning or deleting it.
 */
#include "sources/opal/sound/SoundHost.h"

#include <atomic>

namespace Opal {

namespace {
std::atomic<SoundHost*> g_host{nullptr};
}

SoundHost* GetSoundHost()
{
    return g_host.load();
}

void SetSoundHost(SoundHost* host)
{
    g_host.store(host);
}

}  // namespace Opal
