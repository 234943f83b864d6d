#include <memory>

#include "sources/opal/core/Log.h"
#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "sources/opal/sound/SoundNoSound.h"

namespace Opal {

// An audio manager without a device could load nothing, so the game gets the
// silent one instead and runs as with sound switched off.

MusicManager* CreateMusicManager(bool noMusic)
{
    if (!noMusic) {
        auto manager = std::make_unique<MusicManager_Audio>();
        if (manager->HasDevice())
            return manager.release();
        LogString("Opal::CreateMusicManager: no audio device, music is off");
    }
    return new MusicManager_NoSound;
}

SoundManager* CreateSoundManager(bool noSound)
{
    if (!noSound) {
        auto manager = std::make_unique<SoundManager_Audio>();
        if (manager->HasDevice())
            return manager.release();
        LogString("Opal::CreateSoundManager: no audio device, sound is off");
    }
    return new SoundManager_NoSound;
}

}  // namespace Opal
