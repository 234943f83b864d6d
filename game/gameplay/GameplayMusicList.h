#pragma once

// The gameplay music: six tracks ("GAMEPLAY1", "GAMEPLAY2", "AMBIENT" twice
// over) played one after another from the index the level number gives
// (level n starts at track n - 1 modulo 6). One program-wide list; the
// gameplay screen plays it on entry, advances it every update, stops it at
// a level's end and when it is left. Streams come from the application's
// library through the sound host. Update thread only.

#include <array>
#include <cstddef>
#include <functional>

class GameplayMusicList {
public:
    static constexpr int kTracks = 6;
    static constexpr float kFadeOutSpeed = 0.01f;
    static constexpr float kFadeInSpeed = 0.002f;

    static GameplayMusicList& Get();

    // Track n % 6 (the play counter becomes n); a track that plays already
    // goes on, any other music fades out and this one fades in, once.
    void Play(int n);
    // Every track fades out; no current stream.
    void Stop();
    // The next track when the current one has ended (not while stopped or
    // while the music is paused).
    void Advance();
    // Marks the list stopped without fading (a failure fades the track by
    // itself); Resume plays the current track on from where it stood.
    void Hold();
    void Resume();

    const char* GetTrackName(int index) const { return kNames[std::size_t(index % kTracks)]; }
    int GetIndex() const { return m_index; }
    int GetPlayCounter() const { return m_counter; }
    int GetStream() const { return m_stream; }
    bool IsStopped() const { return m_stopped; }
    // Back to the start state (tests, a restarted shell).
    void Reset();
    // Where track names become stream ids (the gameplay screen's library,
    // which falls back to the application's); none: the application's
    // library through the sound host.
    void SetStreamLookup(std::function<int(const char*)> lookup) { m_lookup = std::move(lookup); }

private:
    static constexpr std::array<const char*, kTracks> kNames{"GAMEPLAY1", "GAMEPLAY2", "AMBIENT",
                                                             "GAMEPLAY1", "GAMEPLAY2", "AMBIENT"};
    int m_index = 0;
    bool m_stopped = true;
    int m_stream = -1;
    int m_counter = 0;
    std::function<int(const char*)> m_lookup;
};
