/*
 * Gives callers of the sound and music interfaces an object they can use as usual, with no branch
 * for missing sound. Requests for an id are answered with 0, so code that loads, plays and
 * releases by id runs through unchanged. The sound manager creates and owns one instance per
 * GetSoundInstance; the music manager keeps only a master volume and a paused flag.
 */
#pragma once

// The silent family: used when sound or music is switched off, or when no
// audio device opens. Loads succeed, nothing plays, volumes are stored and
// returned unchanged, and the paused flag changes nothing else.

#include <memory>
#include <mutex>
#include <vector>

#include "engine/threads/KSysLock.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

// Counts as released from the start: PlayOnce reports success, yet IsPlaying is false right after
// it, so a caller that waits for the sound to end goes on at once.
class SoundInstance_NoSound : public SoundInstance {
public:
    void SetVolume(float volume) override { m_volume = volume; }
    float GetVolume() override { return m_volume; }
    bool PlayOnce() override { return true; }
    void Stop() override {}
    void Play(bool) override {}
    bool IsPlaying() override { return false; }
    void Release() override {}
    bool IsReleased() override { return true; }

private:
    float m_volume = 1.0f;
};

// A silent instance always counts as finished, so every GetSoundInstance and
// PlaySample deletes the instances handed out before.
class SoundManager_NoSound : public SoundManager {
public:
    int AutoLoad(const char*, float) override { return 0; }
    bool Load(int, const char*, float) override { return true; }
    int GetIDByName(const char*) override { return 0; }
    bool Reload(int) override { return true; }
    SoundInstance* GetSoundInstance(int id) override;
    // Leaves the instances alone: one handed out earlier lives until the next GetSoundInstance or
    // PlaySample, or the manager's end.
    void ReleaseAllSamples() override {}
    bool ReleaseSample(int) override { return true; }
    void PlaySample(int id) override;
    void StopSample(int) override {}
    void StopAllSamples() override {}
    void PlayInstances(int, bool) override {}
    bool IsSamplePlaying(int) override { return false; }
    // No volume is kept per sample, so GetSampleVolume gives 1 even after a call with 0.2.
    void SetSampleVolume(int, float) override {}
    float GetSampleVolume(int) override { return 1.0f; }
    float GetMasterVolume() override { return m_masterVolume; }
    void SetMasterVolume(float volume) override { m_masterVolume = volume; }
    void PauseAll() override { m_paused = true; }
    bool IsPaused() override { return m_paused; }
    void ResumeAll() override { m_paused = false; }
    int ReserveFreeID() override { return 0; }
    int FindFreeID() override { return 0; }
    void ReleaseID(int) override {}
    void Update() override {}

private:
    void DeleteInstances();

    float m_masterVolume = 1.0f;
    bool m_paused = false;
    std::vector<std::unique_ptr<SoundInstance_NoSound>> m_instances;
    // Guards m_instances, which both GetSoundInstance and PlaySample empty.
    KSysLock m_lock;
};

// Creates no objects, so it needs no list and no lock. Only the master volume comes back as it was
// set; GetVolume gives 1 for whatever id is asked.
class MusicManager_NoSound : public MusicManager {
public:
    bool Load(int, const char*) override { return true; }
    int AutoLoad(const char*, bool) override { return 0; }
    int GetIDByName(const char*) override { return 0; }
    void UnloadAll() override {}
    bool Unload(int) override { return true; }
    void PlayMusic(int, bool, float) override {}
    void StopMusic(int) override {}
    void PauseMusic(int, bool) override {}
    bool IsPlaying(int) override { return false; }
    // Both report -1, a value that no real length or position can have.
    float GetLength(int) override { return -1.0f; }
    float GetPosition(int) override { return -1.0f; }
    void FadeOut(int, float, bool) override {}
    void PlayMusicEx(int, float, float, bool) override {}
    void FadeOutAll(float, bool) override {}
    void SetVolume(int, float) override {}
    float GetVolume(int) override { return 1.0f; }
    float GetMasterVolume() override { return m_masterVolume; }
    void SetMasterVolume(float volume) override { m_masterVolume = volume; }
    void PauseAll() override { m_paused = true; }
    bool IsPaused() override { return m_paused; }
    void ResumeAll() override { m_paused = false; }
    int ReserveFreeID() override { return 0; }
    int FindFreeID() override { return 0; }
    void ReleaseID(int) override {}
    void Update() override {}

private:
    float m_masterVolume = 1.0f;
    bool m_paused = false;
};

}  // namespace Opal
