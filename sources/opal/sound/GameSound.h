#pragma once

// The game's everyday sound calls: sounds and music looked up by name in the
// application's resource library, a throttle that keeps one sound from being
// started over and over, and music switches with cross-fades. They reach the
// managers and the library through the installed SoundHost. Logic thread only:
// the throttle list and the music state have no lock.
//
// Throttle: one list of (id, start time) for all sounds, oldest first. A call
// first drops every entry older than its own interval (whatever interval made
// the entry), then refuses when an entry of the same id remains (an entry
// exactly one interval old still refuses), else records the start.
// PlaySound and PlaySoundById test the master volume first (a muted call
// records nothing); PlaySoundEx consults the throttle first (a muted call
// still records its start).

#include <cstdint>

namespace Opal {

int GetSoundIdByName(const char* name);
[[nodiscard]] bool CheckSoundInterval(int id, float minimumInterval);
void PlaySound(const char* name, float minimumInterval);
void PlaySoundById(int id, float minimumInterval);
void PlaySoundEx(int id, float pitch, float pan);
void PlaySoundExByName(const char* name, float pitch, float pan);
// Reloads every sample of the library; a failure shows a message box titled
// with the sound's name.
void ReloadAllSounds();

// Music: the track last switched to, and whether FadeOutMusic faded it.
// SwitchMusic fades the current track out and the named one in from its start
// (smooth: over a second; else at once); to the current track it only brings
// it back after FadeOutMusic. ResumeMusic continues a track where it stands.
void SwitchMusic(const char* name, bool smooth);
void ResumeMusic(const char* name);
void FadeOutMusic(float speed);
void SwitchMusicById(int id, bool smooth);
void ResumeMusicById(int id);

// The current music id (-1 before the first switch).
int GetCurrentMusicId();
// Forgets the throttle list and the music state (a restarted shell, tests).
void ResetGameSoundState();

}  // namespace Opal
