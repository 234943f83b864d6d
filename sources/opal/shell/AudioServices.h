#pragma once

// What the application shell needs of the sound and the music manager: the
// master volume, pausing and resuming everything on focus changes, the
// per-step update, and releasing everything before the manager is deleted.
// The sound issue's Opal::SoundManager and Opal::MusicManager implement it
// (ReleaseAll: every sample / UnloadAll) and register their factories; until
// then, and whenever a manager is switched off, the shell uses the silent
// manager below, which only keeps its volume.

#include <memory>

namespace Opal {

class AudioManagerControl {
public:
    virtual ~AudioManagerControl() = default;
    // 0 to 1.
    virtual float GetMasterVolume() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
    // Once per fixed logic step (fades).
    virtual void Update() = 0;
    virtual void ReleaseAll() = 0;
};

class SilentAudioManager : public AudioManagerControl {
public:
    float GetMasterVolume() override { return m_volume; }
    void SetMasterVolume(float volume) override { m_volume = volume; }
    void PauseAll() override {}
    void ResumeAll() override {}
    void Update() override {}
    void ReleaseAll() override {}

private:
    float m_volume = 1.0f;
};

// Makes a manager; `off` asks for the silent variant. Null factories (the
// default) make SilentAudioManager.
using AudioManagerFactory = std::unique_ptr<AudioManagerControl> (*)(bool off);
void SetSoundManagerFactory(AudioManagerFactory factory);
void SetMusicManagerFactory(AudioManagerFactory factory);
std::unique_ptr<AudioManagerControl> CreateSoundManager(bool off);
std::unique_ptr<AudioManagerControl> CreateMusicManager(bool off);

}  // namespace Opal
