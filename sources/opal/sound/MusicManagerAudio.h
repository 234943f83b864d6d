#pragma once

// The music manager used when music is on. Tracks live under stream ids:
// WAV, Ogg Vorbis and MP3 files are streamed from the resource files through
// the audio layer's file procedures (never loaded whole); every other file is
// loaded as a tracker module. Each track has its own volume and the manager a
// master volume; fades advance once per Update (one logic step) and at most
// one fade ends per Update. A fade-out starts at the track's volume, or at the
// level a running fade has reached. While the manager is paused, play, stop, pause and
// fade requests are ignored and fades freeze.
//
// Threads: Load and SetVolume may run on loader threads; the tables are
// touched only under the manager's lock.

#include <atomic>
#include <map>

#include "engine/system/KString.h"
#include "engine/threads/KSysLock.h"
#include "platform/audio/KAudio.h"
#include "sources/opal/sound/SoundIdTable.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

class MusicManager_Audio : public MusicManager {
public:
    MusicManager_Audio();
    ~MusicManager_Audio() override;

    bool Load(int id, const char* fileName) override;
    int AutoLoad(const char* name, bool forceNew) override;
    int GetIDByName(const char* name) override;
    void UnloadAll() override;
    bool Unload(int id) override;
    void PlayMusic(int id, bool loop, float fade) override;
    void StopMusic(int id) override;
    void PauseMusic(int id, bool pause) override;
    bool IsPlaying(int id) override;
    float GetLength(int id) override;
    float GetPosition(int id) override;
    void FadeOut(int id, float speed, bool flag) override;
    void PlayMusicEx(int id, float offset, float fade, bool loop) override;
    void FadeOutAll(float speed, bool flag) override;
    void SetVolume(int id, float volume) override;
    float GetVolume(int id) override;
    float GetMasterVolume() override { return m_masterVolume.load(); }
    void SetMasterVolume(float volume) override;
    void PauseAll() override;
    bool IsPaused() override { return m_paused.load(); }
    void ResumeAll() override;
    int ReserveFreeID() override;
    int FindFreeID() override;
    void ReleaseID(int id) override;
    int GetLoadedBytes() override { return 0; }
    void Update() override;

    bool HasDevice() const { return m_hasDevice; }
    int CountFreeIDs();
    // Whether the id has a running fade (tests).
    bool HasFade(int id);
    // The track's audio channel, 0 when none (tests).
    KAudioHandle GetChannel(int id);

private:
    struct Track {
        KAudioHandle module = 0;
        KAudioHandle stream = 0;
        KString name;
        float volume = 1.0f;
        float fadeLevel = 0.0f;
        KAudioHandle channel() const { return module ? module : stream; }
    };

    // Caller holds m_lock.
    Track* FindLocked(int id);
    bool UnloadLocked(int id);
    void StartFadeOutLocked(int id, Track& track, float speed);

    KSysLock m_lock;
    SoundIdTable m_ids;
    std::map<int, Track> m_tracks;
    std::map<int, float> m_fades;
    std::atomic<float> m_masterVolume{1.0f};
    std::atomic<bool> m_paused{false};
    bool m_hasDevice = false;
};

}  // namespace Opal
