/*
 * Turns simple play and switch requests into calls on the sound and music managers. Names are
 * resolved to ids first, and the id versions do the work. Sound starts pass through one shared
 * throttle list, while music switches compare the wanted id with the remembered one and its faded
 * flag. The host is asked anew on each call, so no manager pointer is kept here; without a host
 * nothing is played.
 */
#include "sources/opal/sound/GameSound.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {

struct ThrottleEntry {
    int id;
    std::uint32_t start;
};

struct GameSoundState {
    // Room for the sounds of a busy moment from the start: a list growing
    // in the middle of play would allocate.
    GameSoundState() { throttle.reserve(64); }

    std::vector<ThrottleEntry> throttle;  // oldest first
    int currentMusicId = -1;
    bool musicFaded = false;
};

GameSoundState& State()
{
    static GameSoundState state;
    return state;
}

SoundManager* Sounds()
{
    SoundHost* host = GetSoundHost();
    return host ? host->GetSoundManager() : nullptr;
}

MusicManager* Music()
{
    SoundHost* host = GetSoundHost();
    return host ? host->GetMusicManager() : nullptr;
}

int LookUpSample(const char* name)
{
    SoundHost* host = GetSoundHost();
    return host ? host->GetSample(name) : -1;
}

int LookUpStream(const char* name)
{
    SoundHost* host = GetSoundHost();
    return host ? host->GetStream(name) : -1;
}

std::uint32_t Now()
{
    SoundHost* host = GetSoundHost();
    return host ? host->GetTime() : 0;
}

}  // namespace

int GetSoundIdByName(const char* name)
{
    return LookUpSample(name);
}

bool CheckSoundInterval(int id, float minimumInterval)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the sound throttle is used on the logic thread only");
    std::vector<ThrottleEntry>& list = State().throttle;
    const std::uint32_t now = Now();
    // Intervals beyond the clock's range (about 49 days) refuse for ever.
    const double seconds =
        std::isnan(minimumInterval) ? 0.0 : std::clamp(static_cast<double>(minimumInterval), 0.0, 4294967.0);
    // The clamp holds the product to 4294967000 at most, which fits 32 bits; converting a larger
    // double would be undefined. An interval of 0.1 gives a limit of 100, so an entry 100 ms old
    // stays and one 101 ms old goes.
    const auto limit = static_cast<std::uint32_t>(seconds * 1000.0);
    std::size_t expired = 0;
    // Entries are appended in time order, so the scan can stop at the first one still young
    // enough. The unsigned difference stays right when the clock wraps.
    while (expired < list.size() && now - list[expired].start > limit)
        ++expired;
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(expired));
    for (const ThrottleEntry& entry : list)
        if (entry.id == id)
            return false;
    list.push_back({id, now});
    return true;
}

void PlaySoundById(int id, float minimumInterval)
{
    SoundManager* sounds = Sounds();
    // The throttle must be the last test, because it records a start whenever it answers true.
    if (sounds && sounds->GetMasterVolume() != 0.0f && CheckSoundInterval(id, minimumInterval))
        sounds->PlaySample(id);
}

void PlaySound(const char* name, float minimumInterval)
{
    PlaySoundById(LookUpSample(name), minimumInterval);
}

void PlaySoundEx(int id, float pitch, float pan)
{
    if (!CheckSoundInterval(id, 0.1f))
        return;
    SoundManager* sounds = Sounds();
    if (!sounds || sounds->GetMasterVolume() == 0.0f)
        return;
    if (SoundInstance* instance = sounds->GetSoundInstance(id)) {
        // Pitch and pan are set before playing, so they hold from the first moment of the sound.
        instance->SetPitch(pitch);
        instance->SetPan(pan);
        instance->PlayOnce();
    }
}

void PlaySoundExByName(const char* name, float pitch, float pan)
{
    PlaySoundEx(LookUpSample(name), pitch, pan);
}

void ReloadAllSounds()
{
    SoundHost* host = GetSoundHost();
    SoundManager* sounds = Sounds();
    if (!host || !sounds)
        return;
    for (const KString& name : host->GetSampleExportNames()) {
        const int id = host->GetSample(name.c_str());
        // A name that resolves to a negative id is skipped without a message; only a failed reload
        // of a known sample is shown.
        if (id >= 0 && !sounds->Reload(id))
            host->ShowMessageBox("Can't reload sound", name);
    }
}

void SwitchMusicById(int id, bool smooth)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "music switches on the logic thread only");
    MusicManager* music = Music();
    if (!music)
        return;
    GameSoundState& state = State();
    const float speed = smooth ? 0.01f : 100.0f;
    if (id != state.currentMusicId) {
        // The old track must be faded before the current id is overwritten, as that id is the only
        // record of what is playing.
        music->FadeOut(state.currentMusicId, speed, true);
        music->PlayMusicEx(id, 0, speed, true);
        state.currentMusicId = id;
    } else if (state.musicFaded) {
        // Position -1 continues the track where it stands, while the 0 above starts it from the
        // beginning. Asking for the current track when it is not faded does nothing.
        music->PlayMusicEx(id, -1, speed, true);
        state.musicFaded = false;
    }
}

// Unlike a switch, this continues the wanted track from where it stands even when another one is
// current, and its fades are always the slow ones. Without a music manager the state is left
// untouched, so a later call can still make the change.
void ResumeMusicById(int id)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "music switches on the logic thread only");
    MusicManager* music = Music();
    if (!music)
        return;
    GameSoundState& state = State();
    if (id == state.currentMusicId) {
        if (!state.musicFaded)
            return;
        music->PlayMusicEx(id, -1, 0.01f, true);
    } else {
        music->FadeOut(state.currentMusicId, 0.01f, true);
        music->PlayMusicEx(id, -1, 0.01f, true);
        state.currentMusicId = id;
    }
    state.musicFaded = false;
}

void SwitchMusic(const char* name, bool smooth)
{
    SwitchMusicById(LookUpStream(name), smooth);
}

void ResumeMusic(const char* name)
{
    ResumeMusicById(LookUpStream(name));
}

void FadeOutMusic(float speed)
{
    // The current id is kept through the fade, which is what lets a later switch or resume to the
    // same track bring it back.
    if (MusicManager* music = Music())
        music->FadeOut(State().currentMusicId, speed, true);
    State().musicFaded = true;
}

int GetCurrentMusicId()
{
    return State().currentMusicId;
}

void ResetGameSoundState()
{
    // The fresh state brings its own reserved throttle list. No manager is called, so sounds and
    // music already playing are not stopped.
    State() = GameSoundState();
}

}  // namespace Opal
