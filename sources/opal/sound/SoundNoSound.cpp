/*
 * Hands out silent instances that the manager owns; DeleteInstances takes and drops the lock
 * itself, so GetSoundInstance locks again only to store the new one.
 */
#include "sources/opal/sound/SoundNoSound.h"

namespace Opal {

void SoundManager_NoSound::DeleteInstances()
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_instances.clear();
}

SoundInstance* SoundManager_NoSound::GetSoundInstance(int)
{
    DeleteInstances();
    auto instance = std::make_unique<SoundInstance_NoSound>();
    SoundInstance* handedOut = instance.get();
    std::lock_guard<KSysLock> guard(m_lock);
    m_instances.push_back(std::move(instance));
    return handedOut;
}

void SoundManager_NoSound::PlaySample(int)
{
    DeleteInstances();
}

}  // namespace Opal
