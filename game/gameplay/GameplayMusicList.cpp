/*
 * Plays a fixed cycle of tracks through the sound host's music manager. Play picks the track and
 * remembers its stream id, and Advance calls it again with the next counter once that stream has
 * ended. A stream of -1 means there is nothing to advance, hold or resume.
 */
#include "game/gameplay/GameplayMusicList.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace {

Opal::MusicManager* Music()
{
    Opal::SoundHost* host = Opal::GetSoundHost();
    return host != nullptr ? host->GetMusicManager() : nullptr;
}

}  // namespace

GameplayMusicList& GameplayMusicList::Get()
{
    static GameplayMusicList list;
    return list;
}

void GameplayMusicList::Reset()
{
    *this = GameplayMusicList();
}

void GameplayMusicList::Play(int n)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the gameplay music list is used on the update thread only");
    m_counter = n;
    // The second modulo keeps a negative n in range: -1 gives -1, then 5, then 5; 7 gives 1.
    m_index = ((n % kTracks) + kTracks) % kTracks;
    const char* name = kNames[std::size_t(m_index)];
    Opal::SoundHost* host = Opal::GetSoundHost();
    const int id = m_lookup ? m_lookup(name) : (host != nullptr ? host->GetStream(name) : -1);
    if (id == m_stream)
        return;
    Opal::MusicManager* music = Music();
    if (music != nullptr)
        music->FadeOutAll(kFadeOutSpeed, true);
    m_stream = id;
    m_stopped = false;
    if (music != nullptr && id >= 0)
        music->PlayMusic(id, false, kFadeInSpeed);
}

void GameplayMusicList::Stop()
{
    if (Opal::MusicManager* music = Music())
        music->FadeOutAll(kFadeOutSpeed, true);
    // Forgetting the id lets a later Play of the same track start it again instead of returning
    // early.
    m_stream = -1;
}

void GameplayMusicList::Advance()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the gameplay music list is used on the update thread only");
    Opal::MusicManager* music = Music();
    if (m_stopped || m_stream < 0 || music == nullptr || music->IsPaused() || music->IsPlaying(m_stream))
        return;
    Play(m_counter + 1);
}

void GameplayMusicList::Hold()
{
    if (Opal::MusicManager* music = Music(); music != nullptr && m_stream >= 0)
        music->FadeOut(m_stream, kFadeOutSpeed, true);
    // The stream id is kept for Resume, and the flag stops Advance from taking the silence for the
    // track's end.
    m_stopped = true;
}

void GameplayMusicList::Resume()
{
    if (Opal::MusicManager* music = Music(); music != nullptr && m_stream >= 0)
        music->PlayMusicEx(m_stream, -1.0f, kFadeOutSpeed, false);
    m_stopped = false;
}
