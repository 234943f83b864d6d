#pragma once

// The sound manager used when sound is on: every loaded file is held in memory
// under its sample id and each play opens a fresh stream of the audio layer
// over it (a SoundInstance_Audio), touching no file. A sound of up to
// kMaxDecodedFrames frames (about 12 s at 44.1 kHz) is decoded whole at load,
// so a play decodes nothing; a longer one keeps its file bytes and is decoded
// as it plays. At most 32 instances live at once; finished ones are purged at
// the next GetSoundInstance.
//
// Threads: Load (and so Reload and ReleaseSample) may run on loader threads
// while the logic thread plays. Releasing a sample (or loading over it) never
// deletes an instance that a caller may hold: it stops and frees the
// instances' channels, which makes every later call on them do nothing, and
// keeps them aside (they no longer count as live) until ReleaseAllSamples or
// the manager's end. A held instance of a reloaded sample is thus safe but
// silent: callers fetch a new instance after a reload. The sample's bytes are
// freed only after its channels are gone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/system/KString.h"
#include "engine/threads/KSysLock.h"
#include "platform/audio/KAudio.h"
#include "platform/audio/KAudioPool.h"
#include "sources/opal/sound/SoundIdTable.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

class SoundManager_Audio;

// Recycled (KAudioPooled): a play after warm-up allocates nothing.
class SoundInstance_Audio : public SoundInstance, public KAudioPooled<SoundInstance_Audio> {
public:
    // A stream over the decoded sound when there is one, else over the file
    // bytes, read in place. A failed stream still makes an instance, which
    // reports itself released.
    SoundInstance_Audio(SoundManager_Audio* manager, const KAudioPcmRef& pcm, const unsigned char* bytes,
                        std::size_t size);
    ~SoundInstance_Audio() override;
    SoundInstance_Audio(const SoundInstance_Audio&) = delete;
    SoundInstance_Audio& operator=(const SoundInstance_Audio&) = delete;

    void SetVolume(float volume) override;
    float GetVolume() override { return m_volume.load(); }
    // Rate = the stream's own rate x 2^(steps/12), clamped to 100..100000 Hz.
    void SetPitch(float steps) override;
    void SetPan(float pan) override;
    void SetLooping(bool loop) override;
    float Length() override;
    bool PlayOnce() override;
    void Stop() override;
    void Play(bool pause) override;
    bool IsPlaying() override;
    void Release() override;
    bool IsReleased() override;

    // The manager's pause and resume of everything.
    void PauseIfPlaying();
    void ResumeIfPaused();

private:
    std::atomic<KAudioHandle> m_channel{0};
    float m_baseRate = 44100.0f;
    std::atomic<float> m_volume{1.0f};
    SoundManager_Audio* m_manager;
    std::atomic<float> m_pan{0.0f};
};

class SoundManager_Audio : public SoundManager {
public:
    SoundManager_Audio();
    ~SoundManager_Audio() override;

    int AutoLoad(const char* name, float volume) override;
    bool Load(int id, const char* fileName, float volume) override;
    int GetIDByName(const char* name) override;
    bool Reload(int id) override;
    SoundInstance* GetSoundInstance(int id) override;
    void ReleaseAllSamples() override;
    bool ReleaseSample(int id) override;
    void PlaySample(int id) override;
    void StopSample(int id) override;
    void StopAllSamples() override;
    void PlayInstances(int id, bool pause) override;
    bool IsSamplePlaying(int id) override;
    void SetSampleVolume(int id, float volume) override;
    float GetSampleVolume(int id) override;
    float GetMasterVolume() override { return m_masterVolume.load(); }
    void SetMasterVolume(float volume) override;
    void PauseAll() override;
    bool IsPaused() override { return m_paused.load(); }
    void ResumeAll() override;
    int ReserveFreeID() override;
    int FindFreeID() override;
    void ReleaseID(int id) override;
    // Bytes held for the samples: decoded sounds and the files kept whole.
    int GetLoadedBytes() override;
    void Update() override {}

    // Whether this manager's share of the audio device was granted.
    bool HasDevice() const { return m_hasDevice; }
    // Ids neither loaded nor reserved.
    int CountFreeIDs();
    // Instances in the list, released ones included, and instances set aside
    // by sample releases (tests).
    int CountInstances();
    int CountSetAside();

    static constexpr int kMaxInstances = 32;
    static constexpr std::int64_t kMaxDecodedFrames = 1 << 19;

private:
    struct SampleRecord {
        KString name;
        float volume = 1.0f;
        KAudioPcmRef pcm;                        // the sound decoded whole, or none
        std::unique_ptr<unsigned char[]> bytes;  // the file, kept when not decoded
        std::size_t size = 0;                    // bytes held: the file's or the decoded sound's
    };
    using InstanceEntry = std::pair<int, std::unique_ptr<SoundInstance_Audio>>;

    // Decodes the record's file whole or, when it is too long for that, checks
    // that a stream opens over it. False without a device.
    static bool DecodeOrProbe(SampleRecord& record);
    // Caller holds m_lock. Releases the id's instances, sets them aside and
    // erases its record; false when there is none.
    bool ReleaseSampleLocked(int id);
    bool IsLoadedLocked(int id) const { return m_samples.count(id) != 0; }
    void PurgeReleased();
    template <typename Action>
    void ForInstances(int id, bool all, Action action);

    std::map<int, SampleRecord> m_samples;
    KSysLock m_lock;
    SoundIdTable m_ids;
    std::vector<InstanceEntry> m_instances;
    std::vector<std::unique_ptr<SoundInstance_Audio>> m_setAside;
    std::atomic<float> m_masterVolume{1.0f};
    std::atomic<bool> m_paused{false};
    bool m_hasDevice = false;
};

}  // namespace Opal
