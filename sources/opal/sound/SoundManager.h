#pragma once

// The game's three sound interfaces. Every caller reaches sound through them;
// two families implement them: the audio family over our audio layer
// (SoundManager_Audio, SoundInstance_Audio, MusicManager_Audio) and the silent
// family (the _NoSound classes), chosen by the two factories below.
//
// Shared rules:
// - Samples and tracks are addressed by ids 0 to 255 per manager; -1 means
//   none or failure everywhere.
// - Volumes are 0 (silent) to 1 (full); a manager's master volume multiplies
//   every sample's or track's own volume. Times are seconds, -1.0 unknown.
// - A fade speed is added to a track's fade level once per music Update (one
//   per 10 ms logic step), so 0.01 fades from silence to full in a second.
// - Pitch is in semitone steps (0 = the sample's own rate).
// - Instances belong to their sound manager: callers never delete them. The
//   manager deletes an instance that no longer plays at its next
//   GetSoundInstance, and every instance when samples are released.
// Threads: loader threads call Load, SetVolume and the id operations while
// the logic thread plays; every manager guards its tables with its own lock.
// Failures are log lines and false, null or -1 results; nothing throws.

#include <vector>

namespace Opal {

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    // Own volume; played as volume x the manager's master volume.
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void SetPitch(float) {}
    // -1 left to 1 right.
    virtual void SetPan(float) {}
    virtual void SetLooping(bool) {}
    // Seconds; -1.0 unknown.
    virtual float Length() { return -1.0f; }
    // Starts the instance unless it is already playing.
    virtual bool PlayOnce() = 0;
    // Pauses and rewinds to the start.
    virtual void Stop() = 0;
    // false: plays from the start; true: pauses.
    virtual void Play(bool pause) = 0;
    virtual bool IsPlaying() = 0;
    // Stops and frees the channel; the manager deletes the instance later.
    virtual void Release() = 0;
    // True without a channel or when its channel has stopped.
    virtual bool IsReleased() = 0;
};

class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual int AutoLoad(const char* name, float volume) = 0;
    [[nodiscard]] virtual bool Load(int id, const char* fileName, float volume) = 0;
    virtual int GetIDByName(const char* name) = 0;
    // Loads the id's file again. Instances of the id are released by it:
    // callers fetch a new instance after a reload.
    [[nodiscard]] virtual bool Reload(int id) = 0;
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual void ReleaseAllSamples() = 0;
    // Releases the id's instances and frees its sample (and ends a
    // reservation of the id); false when the id holds nothing.
    virtual bool ReleaseSample(int id) = 0;
    virtual void PlaySample(int id) = 0;
    virtual void StopSample(int id) = 0;
    virtual void StopAllSamples() = 0;
    virtual void PlayInstances(int id, bool pause) = 0;
    virtual bool IsSamplePlaying(int id) = 0;
    virtual void SetSampleVolume(int id, float volume) = 0;
    virtual float GetSampleVolume(int id) = 0;
    virtual float GetMasterVolume() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void PauseAll() = 0;
    virtual bool IsPaused() = 0;
    virtual void ResumeAll() = 0;
    virtual int ReserveFreeID() = 0;
    virtual int FindFreeID() = 0;
    virtual void ReleaseID(int id) = 0;
    virtual int GetLoadedBytes() { return -1; }
    virtual void Update() = 0;
};

class MusicManager {
public:
    virtual ~MusicManager() = default;
    [[nodiscard]] virtual bool Load(int id, const char* fileName) = 0;
    virtual int AutoLoad(const char* name, bool forceNew) = 0;
    virtual int GetIDByName(const char* name) = 0;
    virtual void UnloadAll() = 0;
    // Stops and frees one track (and ends a reservation of the id); false
    // when the id holds nothing.
    virtual bool Unload(int id) = 0;
    virtual void PlayMusic(int id, bool loop, float fade) = 0;
    virtual void StopMusic(int id) = 0;
    virtual void PauseMusic(int id, bool pause) = 0;
    virtual bool IsPlaying(int id) = 0;
    virtual float GetLength(int id) = 0;
    virtual float GetPosition(int id) = 0;
    // `flag` is kept for callers; no manager reads it.
    virtual void FadeOut(int id, float speed, bool flag) = 0;
    // A negative offset continues where the track stands.
    virtual void PlayMusicEx(int id, float offset, float fade, bool loop) = 0;
    virtual void FadeOutAll(float speed, bool flag) = 0;
    virtual void SetVolume(int id, float volume) = 0;
    virtual float GetVolume(int id) = 0;
    virtual float GetMasterVolume() = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual void PauseAll() = 0;
    virtual bool IsPaused() = 0;
    virtual void ResumeAll() = 0;
    virtual int ReserveFreeID() = 0;
    virtual int FindFreeID() = 0;
    virtual void ReleaseID(int id) = 0;
    virtual int GetLoadedBytes() { return -1; }
    virtual void Update() = 0;
};

// The silent manager when `noMusic`/`noSound` is set, else the audio one; an
// audio manager whose device does not open is replaced by the silent one.
// The caller owns the result.
MusicManager* CreateMusicManager(bool noMusic);
SoundManager* CreateSoundManager(bool noSound);

}  // namespace Opal
