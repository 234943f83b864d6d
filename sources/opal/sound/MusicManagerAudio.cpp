/*
 * Plays music through one audio channel per track, kept in a map from id to Track. Load opens and
 * decodes a file without the lock and puts the finished track in the map under it; the playback
 * calls then find the track by id and drive its channel. Fades are a second map from id to speed:
 * PlayMusicEx and the fade-out calls only enter a speed, and Update does the stepping. A track's
 * volume is its set volume, fadeLevel the momentary one, and the master volume is multiplied in
 * when a value goes to the channel.
 */
#include "sources/opal/sound/MusicManagerAudio.h"

#include <algorithm>
#include <memory>

#include "engine/files/KResourceFile.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/sound/AudioInit.h"

namespace Opal {

namespace {

// The file procedures of a streamed track, over one open resource file that
// the audio layer owns from the stream's creation until it calls close.
const KAudioFileProcs kResourceFileProcs = {
    [](void* user) { delete static_cast<KResourceFile*>(user); },
    [](void* user) -> std::uint64_t {
        auto* file = static_cast<KResourceFile*>(user);
        const std::int64_t at = file->tell();
        // The length is measured by seeking to the end, so the old position is put back for the
        // reads that follow.
        file->seek(0, 2);
        const std::int64_t length = file->tell();
        file->seek(at, 0);
        return length > 0 ? static_cast<std::uint64_t>(length) : 0;
    },
    [](void* buffer, std::uint32_t count, void* user) -> std::uint32_t {
        const std::int64_t n = static_cast<KResourceFile*>(user)->read(buffer, count);
        // A negative result would turn into a huge count in the unsigned return type, so it is
        // reported as 0 bytes.
        return n > 0 ? static_cast<std::uint32_t>(n) : 0;
    },
    [](std::uint64_t offset, void* user) {
        return static_cast<KResourceFile*>(user)->seek(static_cast<std::int64_t>(offset), 0) == 0;
    },
};

// The name itself when it exists, else the first of it with ".ogg", ".mp3"
// or ".wav" appended that exists; empty when none does.
KString FindMusicFile(const KString& name)
{
    if (ResourceLoader::FileExists(name.c_str()))
        return name;
    // Suffixes are appended, not exchanged, and their order decides: with both "theme.ogg" and
    // "theme.wav" present, "theme" gives "theme.ogg".
    for (const char* suffix : {".ogg", ".mp3", ".wav"}) {
        KString path = name;
        path += suffix;
        if (ResourceLoader::FileExists(path.c_str()))
            return path;
    }
    return KString();
}

// Sound files are streamed; anything else is a tracker module. An Ogg film
// (".ogv") streams too: its first stream is its sound, so a film's file can
// be its own soundtrack.
bool IsStreamedExtension(const KString& path)
{
    // A name without a dot gets an empty extension, which matches nothing in the list and so goes
    // to the module loader.
    const std::size_t dot = path.find_last_of('.');
    const KString extension = dot == std::string::npos ? KString() : KString(path.substr(dot + 1));
    for (const char* streamed : {"wav", "ogg", "ogv", "mp3"})
        if (KString::compareNoCase(extension.c_str(), streamed) == 0)
            return true;
    return false;
}

}  // namespace

MusicManager_Audio::MusicManager_Audio()
{
    m_hasDevice = MusicManager_AudioInit::Init();
}

MusicManager_Audio::~MusicManager_Audio()
{
    // The channels must be freed while the audio layer is still up, so this comes before Free.
    // Free itself is called only to match an Init that succeeded.
    UnloadAll();
    if (m_hasDevice)
        MusicManager_AudioInit::Free();
}

// The pointer refers into m_tracks: it is good only while the caller keeps the lock and the entry
// is not erased.
MusicManager_Audio::Track* MusicManager_Audio::FindLocked(int id)
{
    auto it = m_tracks.find(id);
    return it == m_tracks.end() ? nullptr : &it->second;
}

bool MusicManager_Audio::Load(int id, const char* fileName)
{
    const KString name = fileName ? fileName : "";
    const KString path = FindMusicFile(name);
    if (path.empty()) {
        LogPrintf("Opal::MusicManager(Audio)::Load: WARNING : file not found: %s", name.c_str());
        return false;
    }
    // The lock covers just the removal of the old track, so playback and Update are not held up
    // while the file is read. As the old track goes first, a load that fails afterwards leaves the
    // id empty.
    bool reloaded;
    {
        std::lock_guard<KSysLock> guard(m_lock);
        reloaded = UnloadLocked(id);  // a reservation of the id stays until the load ends
    }
    if (reloaded)
        LogPrintf("Opal::MusicManager(Audio)::Load: WARNING : reloaded stream with the same ID: %d, file: %s", id,
                  name.c_str());
    Track track;
    track.name = name;
    if (IsStreamedExtension(path)) {
        KResourceFile* file = ResourceLoader::OpenFile(path.c_str());
        if (!file) {
            LogPrintf("Opal::MusicManager(Audio)::Load: WARNING : can't find file: %s", path.c_str());
            return false;
        }
        track.stream = KAudio::createStreamFromProcs(kResourceFileProcs, file, K_AUDIO_PRESCAN);
    } else {
        unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!ResourceLoader::LoadFile(path.c_str(), &data, &size)) {
            LogPrintf("Opal::MusicManager(Audio)::Load: WARNING : can't find file: %s", path.c_str());
            return false;
        }
        // Takes over the loaded buffer, so it is freed when this branch ends, after the module
        // loader has returned.
        std::unique_ptr<unsigned char[]> bytes(data);
        track.module =
            KAudio::loadModuleFromMemory(bytes.get(), size, K_AUDIO_PRESCAN | K_AUDIO_MODULE_RAMP | K_AUDIO_LOOP);
    }
    // Both branches report failure here, since channel() is 0 when neither handle was set.
    // Returning early also keeps the id's reservation.
    if (!track.channel()) {
        LogPrintf("Opal::MusicManager(Audio)::Load: WARNING : failed to load: %s", name.c_str());
        return false;
    }
    std::lock_guard<KSysLock> guard(m_lock);
    UnloadLocked(id);  // another loader may have filled the id meanwhile
    // Assigning over a live entry would lose its channel handle without freeing it, so the id must
    // be empty by now.
    m_tracks[id] = track;
    m_ids.EndReservation(id);
    return true;
}

int MusicManager_Audio::AutoLoad(const char* name, bool forceNew)
{
    if (!forceNew) {
        // Compares with the name once given to Load, not the path found for it: a track loaded as
        // "theme" from "theme.ogg" is found by "theme" only.
        const int found = GetIDByName(name);
        if (found != -1)
            return found;
    }
    const int id = FindFreeID();
    if (!SoundIdTable::IsValid(id)) {
        LogString("Opal::MusicManager(Audio)::AutoLoad: WARNING : No valid stream ID left.");
        return -1;
    }
    return Load(id, name) ? id : -1;
}

int MusicManager_Audio::GetIDByName(const char* name)
{
    std::lock_guard<KSysLock> guard(m_lock);
    // The map is ordered by id, so the lowest id wins when several tracks share a name, as
    // forceNew allows. Case is ignored.
    for (const auto& [id, track] : m_tracks)
        if (KString::compareNoCase(track.name.c_str(), name ? name : "") == 0)
            return id;
    return -1;
}

bool MusicManager_Audio::UnloadLocked(int id)
{
    auto it = m_tracks.find(id);
    if (it == m_tracks.end())
        return false;
    // The entry holds the handle, so the channel is stopped and freed before the erase. Caller
    // holds m_lock.
    KAudio::stopChannel(it->second.channel());
    KAudio::freeChannel(it->second.channel());
    m_tracks.erase(it);
    return true;  // a fade entry of the id stays until the next Update drops it
}

bool MusicManager_Audio::Unload(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    // Done even when no track is there, so an owner can give back an id whose load failed.
    m_ids.EndReservation(id);
    return UnloadLocked(id);
}

void MusicManager_Audio::UnloadAll()
{
    std::lock_guard<KSysLock> guard(m_lock);
    // Each pass erases the first entry, so begin() is read afresh. The reservation is ended first,
    // because after the unload begin() is already another track. Reservations of ids without a
    // track stay.
    while (!m_tracks.empty()) {
        m_ids.EndReservation(m_tracks.begin()->first);
        UnloadLocked(m_tracks.begin()->first);
    }
}

void MusicManager_Audio::PlayMusic(int id, bool loop, float fade)
{
    PlayMusicEx(id, 0, fade, loop);
}

void MusicManager_Audio::PlayMusicEx(int id, float offset, float fade, bool loop)
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    Track* track = FindLocked(id);
    if (!track)
        return;
    const KAudioHandle channel = track->channel();
    KAudio::stopChannel(channel);
    // Brings back the full level, since an earlier fade-out may have left the channel at 0.
    KAudio::setAttribute(channel, K_AUDIO_VOLUME, track->volume * m_masterVolume.load());
    // An offset of 0 plays from the start, 12.5 sets a stream's position and plays on from there,
    // and -1 leaves the position alone.
    const bool restart = offset >= 0;
    if (track->module && restart) {
        // Modules restart at order 0, row 0; the offset is not applied to them.
        KAudio::setPosition(channel, 0, K_AUDIO_POSITION_MODULE_ORDER);
        // The mask covers all flags, so ramping must be named again, and the loop flag given at
        // load goes away when loop is false.
        KAudio::channelFlags(channel, K_AUDIO_MODULE_STOP_ON_MOVE | K_AUDIO_MODULE_RAMP | (loop ? K_AUDIO_LOOP : 0),
                             0xFFFFFFFF);
    } else {
        if (offset > 0)
            KAudio::setPosition(channel, KAudio::secondsToBytes(channel, offset), K_AUDIO_POSITION_BYTES);
        KAudio::channelFlags(channel, loop ? K_AUDIO_LOOP : 0, 0xFFFFFFFF);
    }
    if (fade > 0) {
        // Only a new fade starts from silence. If a fade-out has come down to 0.4, its level is
        // kept and the new positive speed raises it from 0.4.
        if (m_fades.count(id) == 0) {
            track->fadeLevel = 0.0f;
            KAudio::setAttribute(channel, K_AUDIO_VOLUME, 0.0f);
        }
        m_fades[id] = fade;
    }
    // A positive offset was applied above; restarting from it keeps it.
    KAudio::play(channel, restart && offset <= 0);
}

void MusicManager_Audio::StopMusic(int id)
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    if (Track* track = FindLocked(id))
        KAudio::stopChannel(track->channel());
}

void MusicManager_Audio::PauseMusic(int id, bool pause)
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    if (Track* track = FindLocked(id)) {
        if (pause)
            KAudio::pause(track->channel());
        else
            KAudio::play(track->channel(), false);
    }
}

bool MusicManager_Audio::IsPlaying(int id)
{
    // During PauseAll the answer is false without asking the channel.
    if (m_paused.load())
        return false;
    std::lock_guard<KSysLock> guard(m_lock);
    Track* track = FindLocked(id);
    return track && KAudio::isActive(track->channel()) == K_AUDIO_PLAYING;
}

float MusicManager_Audio::GetLength(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    Track* track = FindLocked(id);
    if (!track)
        return -1.0f;
    const std::uint64_t bytes = KAudio::getLength(track->channel());
    // The result is -1 both for an id without a track and when the audio layer has no length in
    // bytes.
    return bytes == K_AUDIO_NO_BYTES ? -1.0f : static_cast<float>(KAudio::bytesToSeconds(track->channel(), bytes));
}

float MusicManager_Audio::GetPosition(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    Track* track = FindLocked(id);
    if (!track)
        return -1.0f;
    const std::uint64_t bytes = KAudio::getPosition(track->channel());
    return bytes == K_AUDIO_NO_BYTES ? -1.0f : static_cast<float>(KAudio::bytesToSeconds(track->channel(), bytes));
}

void MusicManager_Audio::StartFadeOutLocked(int id, Track& track, float speed)
{
    if (track.volume > 0 && speed > 0) {
        // A track caught in a fade goes down from the level it has reached;
        // starting from its full volume would make it jump up first.
        if (m_fades.count(id) == 0)
            track.fadeLevel = track.volume;
        // Update only adds, so a fade-out is stored negated: a speed of 0.02 becomes -0.02. A
        // silent track or a speed of 0 or less starts no fade.
        m_fades[id] = -speed;
    }
}

void MusicManager_Audio::FadeOut(int id, float speed, bool)
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    if (Track* track = FindLocked(id))
        StartFadeOutLocked(id, *track, speed);
}

void MusicManager_Audio::FadeOutAll(float speed, bool)
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    // Takes in tracks that are not playing too. Only m_fades changes here, so the walk over
    // m_tracks stays valid.
    for (auto& [id, track] : m_tracks)
        StartFadeOutLocked(id, track, speed);
}

void MusicManager_Audio::Update()
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    for (auto it = m_fades.begin(); it != m_fades.end(); ++it) {
        const float speed = it->second;
        if (speed == 0.0f)
            continue;
        Track* track = FindLocked(it->first);
        // The track was unloaded during its fade. Returning at once matters, as the loop could not
        // advance the erased iterator.
        if (!track) {
            m_fades.erase(it);
            return;
        }
        // A fade ends when the level passes its bound, not when it meets it. With volume 1 and
        // speed 0.25 the levels are 0.25, 0.5, 0.75 and 1; the fifth Update computes 1.25, cuts it
        // to 1 and drops the entry.
        float level = track->fadeLevel + speed;
        bool endedDown = false;
        bool endedUp = false;
        if (level < 0) {
            level = 0;
            endedDown = true;
        } else if (level > track->volume) {
            level = track->volume;
            endedUp = true;
        }
        // The level is kept without the master volume: level 0.5 under master 0.5 plays at 0.25,
        // and a changed master takes effect at the next step.
        track->fadeLevel = level;
        KAudio::setAttribute(track->channel(), K_AUDIO_VOLUME, m_masterVolume.load() * level);
        // The track stays loaded with its own volume unchanged, so it can be played again.
        if (endedDown)
            KAudio::stopChannel(track->channel());
        if (endedDown || endedUp) {
            m_fades.erase(it);
            return;  // one fade ends per update; the rest advance next time
        }
    }
}

void MusicManager_Audio::SetVolume(int id, float volume)
{
    std::lock_guard<KSysLock> guard(m_lock);
    if (Track* track = FindLocked(id)) {
        // This volume is also the ceiling a rising fade climbs to in Update.
        track->volume = std::clamp(volume, 0.0f, 1.0f);
        KAudio::setAttribute(track->channel(), K_AUDIO_VOLUME, m_masterVolume.load() * track->volume);
    }
}

float MusicManager_Audio::GetVolume(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    Track* track = FindLocked(id);
    if (!track)
        return 0.0f;
    // During a fade this is the momentary level; in neither case is the master volume included.
    return m_fades.count(id) ? track->fadeLevel : track->volume;
}

void MusicManager_Audio::SetMasterVolume(float volume)
{
    m_masterVolume.store(std::clamp(volume, 0.0f, 1.0f));
    std::lock_guard<KSysLock> guard(m_lock);
    // Fading tracks are left out because Update multiplies the new master in, and a stopped track
    // gets it when PlayMusicEx starts it.
    for (auto& [id, track] : m_tracks)
        if (KAudio::isActive(track.channel()) == K_AUDIO_PLAYING && m_fades.count(id) == 0)
            KAudio::setAttribute(track.channel(), K_AUDIO_VOLUME, track.volume * m_masterVolume.load());
}

void MusicManager_Audio::PauseAll()
{
    if (m_paused.load())
        return;
    std::lock_guard<KSysLock> guard(m_lock);
    m_paused.store(true);
    for (auto& entry : m_tracks)
        if (KAudio::isActive(entry.second.channel()) == K_AUDIO_PLAYING)
            KAudio::pause(entry.second.channel());
}

void MusicManager_Audio::ResumeAll()
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_paused.store(false);
    // Passing false continues from the paused position; stopped tracks are not started.
    for (auto& entry : m_tracks)
        if (KAudio::isActive(entry.second.channel()) == K_AUDIO_PAUSED)
            KAudio::play(entry.second.channel(), false);
}

int MusicManager_Audio::ReserveFreeID()
{
    std::lock_guard<KSysLock> guard(m_lock);
    // The table knows only reservations, so the callback tells it which ids hold tracks. Search
    // and reservation happen under one lock, so two loaders cannot get the same id.
    const int id = m_ids.Reserve([this](int i) { return m_tracks.count(i) != 0; });
    if (id < 0)
        LogString("Opal::MusicManager(Audio)::ReserveFreeID: WARNING : can't find free ID");
    return id;
}

int MusicManager_Audio::FindFreeID()
{
    std::lock_guard<KSysLock> guard(m_lock);
    // Marks nothing: the same id comes back until a load or a reservation takes it.
    return m_ids.FindFree([this](int i) { return m_tracks.count(i) != 0; });
}

void MusicManager_Audio::ReleaseID(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    m_ids.EndReservation(id);
}

int MusicManager_Audio::CountFreeIDs()
{
    std::lock_guard<KSysLock> guard(m_lock);
    int free = 0;
    // With 3 tracks loaded and 2 other ids reserved, the count is 251.
    for (int id = 0; id < SoundIdTable::kLimit; ++id)
        if (m_tracks.count(id) == 0 && !m_ids.IsReserved(id))
            ++free;
    return free;
}

bool MusicManager_Audio::HasFade(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    return m_fades.count(id) != 0;
}

// The handle stays usable only until the track is unloaded or reloaded.
KAudioHandle MusicManager_Audio::GetChannel(int id)
{
    std::lock_guard<KSysLock> guard(m_lock);
    Track* track = FindLocked(id);
    return track ? track->channel() : 0;
}

}  // namespace Opal
