/*
 * Loads sound files under numeric ids, hands out instances that play them, and applies volume,
 * stop and pause to groups of instances. Load reads and decodes without m_lock, then stores the
 * record in m_samples under it; GetSoundInstance builds an instance over that record and keeps
 * ownership in m_instances. Releasing a sample moves its instances to m_setAside before the record
 * goes, because their streams may read the record's bytes. While the paused flag is set, new plays
 * and stops are turned away.
 */
#include "sources/opal/sound/SoundManagerAudio.h"

#include <algorithm>

#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/sound/AudioInit.h"

namespace Opal {

namespace {

// Reads the first of the name and its variants with a sound extension that
// exists and reads whole.
bool ReadSoundFile(const KString& name, std::unique_ptr<unsigned char[]>& bytes, std::size_t& size)
{
    // The bare name comes first, so a name that already has its extension is found as it is;
    // "boom" is tried as boom, boom.ogg, boom.wav, boom.mp3 and boom.mod in turn.
    static const char* const kSuffixes[] = {"", ".ogg", ".wav", ".mp3", ".mod"};
    for (const char* suffix : kSuffixes) {
        KString path = name;
        path += suffix;
        unsigned char* data = nullptr;
        if (ResourceLoader::FileExists(path.c_str()) && ResourceLoader::LoadFile(path.c_str(), &data, &size)) {
            bytes.reset(data);
            return true;
        }
    }
    return false;
}

}  // namespace

bool SoundManager_Audio::DecodeOrProbe(SampleRecord& record)
{
    if (!KAudio::isInitialized())
        return false;
    record.pcm = KAudio::decodeWhole(record.bytes.get(), record.size, kMaxDecodedFrames);
    if (record.pcm) {
        // The decoded samples replace the file, and size then counts them: 1000 16-bit samples
        // make 2000 bytes. GetLoadedBytes adds up these sizes.
        record.bytes.reset();
        record.size = record.pcm->samples.size() * sizeof(std::int16_t);
        return true;
    }
    // Not sound, or too long to decode whole: a stream over the bytes decides.
    const KAudioHandle probe = KAudio::createStreamFromMemory(record.bytes.get(), record.size, 0);
    KAudio::freeChannel(probe);
    return probe != 0;
}

SoundManager_Audio::SoundManager_Audio()
{
    m_hasDevice = MusicManager_AudioInit::Init();
}

SoundManager_Audio::~SoundManager_Audio()
{
    ReleaseAllSamples();
    // Only a share that was granted is given back, so a manager whose device
    // failed to open never closes the device another manager opened.
    if (m_hasDevice)
        MusicManager_AudioInit::Free();
}

int SoundManager_Audio::AutoLoad(const char* name, float volume)
{
    const int found = GetIDByName(name);
    if (found != -1)
        return found;
    const int id = FindFreeID();
    return Load(id, name, volume) ? id : -1;
}

// The old sample goes first, so a failed load does not bring the former sound back. Reading and
// decoding happen without m_lock, which lets other threads play meanwhile; the second locked block
// puts the finished record in place.
bool SoundManager_Audio::Load(int id, const char* fileName, float volume)
{
    const KString name = fileName ? fileName : "";
    if (!SoundIdTable::IsValid(id)) {
        LogPrintf("Opal::SoundManager(Audio)::Load: WARNING : Invalid sample ID, failed to load: %s", name.c_str());
        return false;
    }
    bool reloaded;
    {
        std::lock_guard<KSysLock> guard(m_lock);
        reloaded = ReleaseSampleLocked(id);  // a reservation of the id stays until the load ends
    }
    if (reloaded)
        LogPrintf("Opal::SoundManager(Audio)::Load: WARNING : reloaded sound with the same ID: %d, file: %s", id,
                  name.c_str());
    SampleRecord record;
    record.name = name;
    record.volume = std::clamp(volume, 0.0f, 1.0f);
    if (!ReadSoundFile(name, record.bytes, record.size)) {
        LogPrintf("Opal::SoundManager(Audio)::Load: WARNING : failed to load [%d]: %s", id, name.c_str());
        return false;
    }
    if (!DecodeOrProbe(record)) {
        LogPrintf("Opal::SoundManager(Audio)::Load: WARNING : failed to create sample [%d]: %s", id, name.c_str());
        return false;
    }
    std::lock_guard<KSysLock> guard(m_lock);
    // Another loader may have filled the id meanwhile: its instances go first,
    // since their streams read the bytes being replaced.
    ReleaseSampleLocked(id);
    m_samples[id] = std::move(record);
    // The record itself now marks the id as taken, and both changes happen under one lock, so the
    // id never looks free in between.
    m_ids.EndReservation(id);
    return true;
}

// Compares without regard to case, and a null name counts as an empty one. The map is ordered by
// id, so with two samples of one name the lowest id wins.
int SoundManager_Audio::GetIDByName(const char* name)
{
    std::lock_guard<KSysLock> guard(m_lock);
    for (const auto& [id, record] : m_samples)
        if (KString::compareNoCase(record.name.c_str(), name ? name : "") == 0)
            return id;
    return -1;
}

// Copies name and volume out first, because ReleaseSample erases the record that holds them. If
// the file can no longer be loaded, the sample stays released and the result is false.
bool SoundManager_Audio::Reload(int id)
{
    KString name;
    float volume = 1.0f;
    {
        std::lock_guard<KSysLock> guard(m_lock);
        auto it = m_samples.find(id);
        if (it == m_samples.end())
            return false;
        name = it->second.name;
        volume = it->second.volume;
    }
    ReleaseSample(id);
    return Load(id, name.c_str(), volume);
}

// Takes m_lock itself and deletes the listed instances that report themselves released, so a
// pointer to a finished instance must not be used after a later GetSoundInstance.
void SoundManager_Audio::PurgeReleased()
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [](const InstanceEntry& e) { return e.second->IsReleased(); }),
                      m_instances.end());
}

SoundInstance* SoundManager_Audio::GetSoundInstance(int id)
{
    // PlaySample gets null here too, so sounds asked for during a pause are dropped, not queued.
    if (m_paused.load())
        return nullptr;
    if (!SoundIdTable::IsValid(id)) {
        LogPrintf("Opal::SoundManager(Audio)::GetSoundInstance: WARNING : Invalid sample ID [%d]", id);
        return nullptr;
    }
    // Finished instances make room before the limit is checked: with 32 listed and 3 released, 29
    // remain and a new one fits.
    PurgeReleased();
    std::lock_guard<KSysLock> guard(m_lock);
    if (m_instances.size() >= kMaxInstances) {
        LogString("Opal::SoundManager(Audio)::GetSoundInstance: WARNING : Too much active samples");
        return nullptr;
    }
    auto it = m_samples.find(id);
    if (it == m_samples.end()) {
        LogPrintf("Opal::SoundManager(Audio)::GetSoundInstance: WARNING : Sample ID [%d] not found", id);
        return nullptr;
    }
    auto instance =
        std::make_unique<SoundInstance_Audio>(this, it->second.pcm, it->second.bytes.get(), it->second.size);
    instance->SetVolume(it->second.volume);
    SoundInstance* handedOut = instance.get();
    m_instances.emplace_back(id, std::move(instance));
    return handedOut;
}

// Unlike ReleaseSample, this deletes the instances, those set aside included, so no pointer from
// GetSoundInstance may be used afterwards. They go before m_samples because their streams may read
// its bytes.
void SoundManager_Audio::ReleaseAllSamples()
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_instances.clear();
    m_setAside.clear();
    for (const auto& entry : m_samples)
        m_ids.EndReservation(entry.first);
    m_samples.clear();
}

bool SoundManager_Audio::ReleaseSampleLocked(int id)
{
    auto it = m_samples.find(id);
    if (it == m_samples.end())
        return false;
    // For id 3 and the entries (3, A), (5, B), (3, C), A and C are moved out, leaving null
    // pointers that the erase below removes; (5, B) stays.
    for (InstanceEntry& entry : m_instances) {
        if (entry.first == id) {
            entry.second->Release();
            m_setAside.push_back(std::move(entry.second));
        }
    }
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [](const InstanceEntry& e) { return e.second == nullptr; }),
                      m_instances.end());
    m_samples.erase(it);
    return true;
}

bool SoundManager_Audio::ReleaseSample(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_ids.EndReservation(id);
    return ReleaseSampleLocked(id);
}

void SoundManager_Audio::PlaySample(int id)
{
    if (SoundInstance* instance = GetSoundInstance(id))
        instance->PlayOnce();
}

// Runs the action on one id's instances, or on the whole list when all is true. m_lock is held
// throughout, so no entry is removed during the walk.
template <typename Action>
void SoundManager_Audio::ForInstances(int id, bool all, Action action)
{
    std::lock_guard<KSysLock> guard(m_lock);
    for (InstanceEntry& entry : m_instances)
        if (all || entry.first == id)
            action(*entry.second);
}

// Released instances stay in the list, and count towards the 32, until the next purge.
void SoundManager_Audio::StopSample(int id)
{
    if (!m_paused.load())
        ForInstances(id, false, [](SoundInstance_Audio& i) { i.Release(); });
}

void SoundManager_Audio::StopAllSamples()
{
    if (!m_paused.load())
        ForInstances(-1, true, [](SoundInstance_Audio& i) { i.Release(); });
}

void SoundManager_Audio::PlayInstances(int id, bool pause)
{
    if (!m_paused.load())
        ForInstances(id, false, [pause](SoundInstance_Audio& i) { i.Play(pause); });
}

bool SoundManager_Audio::IsSamplePlaying(int id)
{
    if (m_paused.load())
        return false;
    std::lock_guard<KSysLock> guard(m_lock);
    for (InstanceEntry& entry : m_instances)
        if (entry.first == id)
            return entry.second->IsPlaying();
    return false;
}

void SoundManager_Audio::SetSampleVolume(int id, float volume)
{
    std::lock_guard<KSysLock> guard(m_lock);
    for (InstanceEntry& entry : m_instances)
        if (entry.first == id)
            entry.second->SetVolume(volume);
    auto it = m_samples.find(id);
    if (it != m_samples.end())
        it->second.volume = volume;
}

float SoundManager_Audio::GetSampleVolume(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    auto it = m_samples.find(id);
    return it == m_samples.end() ? 0.0f : it->second.volume;
}

// Stores the new master first, then hands each instance the volume it already has, so that
// SetVolume runs again with the new master in place.
void SoundManager_Audio::SetMasterVolume(float volume)
{
    m_masterVolume.store(volume);
    ForInstances(-1, true, [](SoundInstance_Audio& i) { i.SetVolume(i.GetVolume()); });
}

// The flag goes up before the walk, so GetSoundInstance turns requests away while the playing
// instances are being paused.
void SoundManager_Audio::PauseAll()
{
    m_paused.store(true);
    ForInstances(-1, true, [](SoundInstance_Audio& i) { i.PauseIfPlaying(); });
}

void SoundManager_Audio::ResumeAll()
{
    m_paused.store(false);
    ForInstances(-1, true, [](SoundInstance_Audio& i) { i.ResumeIfPaused(); });
}

int SoundManager_Audio::ReserveFreeID()
{
    std::lock_guard<KSysLock> guard(m_lock);
    return m_ids.Reserve([this](int id) { return IsLoadedLocked(id); });
}

int SoundManager_Audio::FindFreeID()
{
    std::lock_guard<KSysLock> guard(m_lock);
    return m_ids.FindFree([this](int id) { return IsLoadedLocked(id); });
}

void SoundManager_Audio::ReleaseID(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_ids.EndReservation(id);
}

int SoundManager_Audio::GetLoadedBytes()
{
    std::lock_guard<KSysLock> guard(m_lock);
    std::size_t total = 0;
    for (const auto& entry : m_samples)
        total += entry.second.size;
    // Caps the sum at the largest int, so a total past 2 GB does not turn negative.
    return static_cast<int>(std::min<std::size_t>(total, 0x7FFFFFFF));
}

int SoundManager_Audio::CountFreeIDs()
{
    std::lock_guard<KSysLock> guard(m_lock);
    int free = 0;
    for (int id = 0; id < SoundIdTable::kLimit; ++id)
        if (!IsLoadedLocked(id) && !m_ids.IsReserved(id))
            ++free;
    return free;
}

int SoundManager_Audio::CountInstances()
{
    std::lock_guard<KSysLock> guard(m_lock);
    return static_cast<int>(m_instances.size());
}

int SoundManager_Audio::CountSetAside()
{
    std::lock_guard<KSysLock> guard(m_lock);
    return static_cast<int>(m_setAside.size());
}

}  // namespace Opal
