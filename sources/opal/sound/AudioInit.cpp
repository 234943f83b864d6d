/*
 * Counts the shares in one audio device: the first Init opens and starts it, the last Free stops
 * and closes it, and the calls between only move the count. Each successful Init needs one
 * matching Free.
 */
#include "sources/opal/sound/AudioInit.h"

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "platform/audio/KAudio.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/sound/SoundHost.h"

namespace Opal {

namespace {
int g_count = 0;
}

bool MusicManager_AudioInit::Init()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the audio device is opened on the main thread only");
    if (g_count > 0) {
        ++g_count;
        return true;
    }
    LogPrintf("Opal::MusicManager_AudioInit: Initializing audio library (%X)", KAudio::getVersion());
    SoundHost* host = GetSoundHost();
    if (!host || !host->HasWindow()) {
        LogString("Opal::MusicManager_AudioInit::Init: WARNING : no valid window");
        return false;
    }
    if (!KAudio::init(44100)) {
        LogString("Opal::MusicManager_AudioInit::Init: WARNING : audio init failed");
        return false;
    }
    // Set only after the device has opened, so a failed Init leaves no share to free and a later
    // call tries again.
    g_count = 1;
    KAudio::start();
    return true;
}

bool MusicManager_AudioInit::Free()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the audio device is closed on the main thread only");
    if (g_count <= 0) {
        LogString("Opal::MusicManager_AudioInit::Free: WARNING : Audio already released.");
        return false;
    }
    // After two Inits, the first Free leaves the count at 1 and the device running.
    if (--g_count == 0) {
        KAudio::stop();
        KAudio::free();
    }
    return true;
}

int MusicManager_AudioInit::GetCount()
{
    return g_count;
}

}  // namespace Opal
