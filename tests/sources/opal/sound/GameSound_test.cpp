/*
 * Tests the helpers that game code calls to play sounds and switch music by name. A helper asks
 * the installed host for ids, managers and the time, then passes the request to a manager; the
 * recording managers turn such requests into text that the tests compare. The last tests put the
 * real audio managers behind the same helpers. Throttle entries and the current track outlive a
 * call, so state is reset around each test.
 */
#include "sources/opal/sound/GameSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/sources/opal/sound/SoundTestSupport.h"

namespace {

// Silent managers that write down what the helpers ask of them.
class RecordingSounds : public Opal::SoundManager_NoSound {
public:
    void PlaySample(int id) override { calls.push_back("play " + std::to_string(id)); }
    Opal::SoundInstance* GetSoundInstance(int id) override
    {
        // Recorded before the silent base class answers, so a request counts whatever comes back.
        calls.push_back("instance " + std::to_string(id));
        return SoundManager_NoSound::GetSoundInstance(id);
    }
    // Id 2 is "boom" in the host's table, the one sample that fails to reload.
    bool Reload(int id) override { return id != 2; }
    std::vector<std::string> calls;
};

class RecordingMusic : public Opal::MusicManager_NoSound {
public:
    // A fade-out has no offset, so a 0 fills that place and both kinds of line keep the same
    // shape. The flag is not recorded.
    void FadeOut(int id, float speed, bool) override { calls.push_back(format("fadeout", id, speed, 0)); }
    void PlayMusicEx(int id, float offset, float fade, bool) override
    {
        // The text has the fade before the offset, the reverse of the parameters: "play 10 0.01
        // -1" means fade 0.01 from offset -1.
        calls.push_back(format("play", id, fade, offset));
    }
    static std::string format(const char* what, int id, float speed, float offset)
    {
        char text[64];
        // The %g format drops trailing zeros, so a speed of 100.0f is compared as "100" and 0.01f
        // as "0.01".
        std::snprintf(text, sizeof text, "%s %d %g %g", what, id, speed, offset);
        return text;
    }
    std::vector<std::string> calls;
};

class GameSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Opal::ResetGameSoundState();
        m_host.soundManager = &m_sounds;
        m_host.musicManager = &m_music;
        m_host.samples = {{"click", 1}, {"boom", 2}, {"ding", 3}};
        m_host.streams = {{"menu", 10}, {"level", 11}};
        Opal::SetSoundHost(&m_host);
    }
    void TearDown() override
    {
        // The host and managers are members that die with the fixture, so the global pointer is
        // cleared first.
        Opal::SetSoundHost(nullptr);
        Opal::ResetGameSoundState();
    }
    void after(std::uint32_t milliseconds) { m_host.now += milliseconds; }
    // Takes the recorded calls and leaves the list empty, so each check sees only what happened
    // since the last one.
    std::vector<std::string> takeSoundCalls() { return std::exchange(m_sounds.calls, {}); }
    std::vector<std::string> takeMusicCalls() { return std::exchange(m_music.calls, {}); }

    testsupport::TestSoundHost m_host;
    RecordingSounds m_sounds;
    RecordingMusic m_music;
};

using Calls = std::vector<std::string>;

TEST_F(GameSoundTest, TheThrottleRefusesRepeatsWithinTheInterval)
{
    struct Step {
        std::uint32_t wait;
        const char* name;
        float interval;
        bool plays;
    } steps[] = {
        {0, "click", 0.5f, true},   {300, "click", 0.5f, false},  // 0.3 s later
        {300, "click", 0.5f, true},                               // 0.6 s after the first
        {0, "boom", 2.0f, true},    {500, "ding", 0.1f, true},    // prunes boom: older than 0.1 s
        {0, "boom", 2.0f, true},    {0, "boom", 0.0f, false},     // same millisecond
        {1, "boom", 0.0f, true},    {0, "boom", 0.0f, false},
    };
    // Time and throttle entries carry over from step to step. The click refused at 300 ms does not
    // renew its entry: at 600 ms the one from 0 is 600 ms old, past the 500 ms interval, so it
    // plays. The short interval of "ding" at 1100 ms drops the entry "boom" made at 600 ms, which
    // is why "boom" plays again despite its 2 s interval.
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " after " + std::to_string(s.wait));
        after(s.wait);
        Opal::PlaySound(s.name, s.interval);
        EXPECT_EQ(takeSoundCalls().size(), s.plays ? 1u : 0u);
    }
    // An entry exactly one interval old still refuses.
    EXPECT_TRUE(Opal::CheckSoundInterval(7, 0.1f));
    after(100);
    EXPECT_FALSE(Opal::CheckSoundInterval(7, 0.1f));
    after(1);
    EXPECT_TRUE(Opal::CheckSoundInterval(7, 0.1f));
    // Odd intervals: none prunes like zero, a huge one keeps every entry.
    EXPECT_TRUE(Opal::CheckSoundInterval(8, 1e12f));
    after(1);
    EXPECT_FALSE(Opal::CheckSoundInterval(8, 1e12f));
    // The entry from the previous calls is 1 ms old; NaN is treated as a zero interval, which
    // drops it and lets the start through.
    EXPECT_TRUE(Opal::CheckSoundInterval(8, std::nanf("")));
}

TEST_F(GameSoundTest, MutedCallsRecordOnlyThroughPlaySoundEx)
{
    m_sounds.SetMasterVolume(0);
    Opal::PlaySound("click", 1.0f);
    Opal::PlaySoundById(1, 1.0f);
    EXPECT_EQ(takeSoundCalls(), Calls{});
    m_sounds.SetMasterVolume(1);
    Opal::PlaySound("click", 1.0f);  // nothing recorded: it plays
    EXPECT_EQ(takeSoundCalls(), Calls{"play 1"});

    m_sounds.SetMasterVolume(0);
    Opal::PlaySoundEx(2, 12, -1);  // muted, but the start is recorded
    EXPECT_EQ(takeSoundCalls(), Calls{});
    m_sounds.SetMasterVolume(1);
    Opal::PlaySoundEx(2, 12, -1);
    EXPECT_EQ(takeSoundCalls(), Calls{});
    after(101);
    // The name leads to id 2 and so to the same throttle entry; 101 ms are enough for it to
    // expire. This path asks for an instance instead of calling PlaySample.
    Opal::PlaySoundExByName("boom", 12, -1);
    EXPECT_EQ(takeSoundCalls(), Calls{"instance 2"});
}

TEST_F(GameSoundTest, SwitchResumeAndFadeOutMusic)
{
    // Nothing is current yet, so the fade-out goes to id -1. With true the fade speed is 0.01;
    // with false it is 100, in effect at once.
    Opal::SwitchMusic("menu", true);
    EXPECT_EQ(takeMusicCalls(), (Calls{"fadeout -1 0.01 0", "play 10 0.01 0"}));
    Opal::SwitchMusic("menu", true);  // already current
    EXPECT_EQ(takeMusicCalls(), Calls{});
    // Fading out keeps "menu" as the current track but marks it as faded, so the next switch to
    // the same name is not ignored.
    Opal::FadeOutMusic(0.02f);
    EXPECT_EQ(takeMusicCalls(), Calls{"fadeout 10 0.02 0"});
    Opal::SwitchMusic("menu", false);  // back from where it stopped, at once
    EXPECT_EQ(takeMusicCalls(), Calls{"play 10 100 -1"});
    Opal::SwitchMusic("level", false);
    EXPECT_EQ(takeMusicCalls(), (Calls{"fadeout 10 100 0", "play 11 100 0"}));
    Opal::ResumeMusic("level");  // current and not faded
    EXPECT_EQ(takeMusicCalls(), Calls{});
    // Resuming passes offset -1, which continues from the track's own position, whereas the switch
    // to "level" above started it at 0.
    Opal::ResumeMusic("menu");
    EXPECT_EQ(takeMusicCalls(), (Calls{"fadeout 11 0.01 0", "play 10 0.01 -1"}));
    EXPECT_EQ(Opal::GetCurrentMusicId(), 10);
    Opal::FadeOutMusic(0.01f);
    // Discards the fade-out line so that the next check holds the play request alone.
    takeMusicCalls();
    Opal::ResumeMusic("menu");
    EXPECT_EQ(takeMusicCalls(), Calls{"play 10 0.01 -1"});
}

TEST_F(GameSoundTest, ReloadAllSoundsReportsFailuresByName)
{
    Opal::ReloadAllSounds();
    ASSERT_EQ(m_host.messageBoxes.size(), 1u);
    EXPECT_EQ(m_host.messageBoxes[0].first, "boom");
    EXPECT_EQ(m_host.messageBoxes[0].second, "Can't reload sound");
}

using GameSoundAudioTest = sound_test::SoundTest;

TEST_F(GameSoundAudioTest, AnUnknownNameIsLoggedTwiceAndPlaysNothing)
{
    Opal::ResetGameSoundState();
    Opal::SoundManager_Audio sounds;
    m_host.soundManager = &sounds;
    // The unknown name becomes id -1, which still passes the throttle and reaches the manager;
    // that is why both the lookup and the manager log it.
    Opal::PlaySound("nothing", 0.5f);
    EXPECT_NE(log().find("ERROR: Opal::Library::GetSample: 'nothing' not found"), std::string::npos);
    EXPECT_NE(log().find("Opal::SoundManager(Audio)::GetSoundInstance: WARNING : Invalid sample ID [-1]"),
              std::string::npos);
    EXPECT_FALSE(Opal::CheckSoundInterval(-1, 0.5f));  // the start of -1 was recorded
    // The manager is a local object, so the host must let go of it before the test returns.
    m_host.soundManager = nullptr;
    Opal::ResetGameSoundState();
}

}  // namespace

namespace {

TEST_F(GameSoundAudioTest, MusicFadedOutComesBackFromWhereItStopped)
{
    Opal::ResetGameSoundState();
    Opal::MusicManager_Audio music;
    m_host.musicManager = &music;
    ASSERT_TRUE(music.Load(4, "music/song"));
    ASSERT_TRUE(music.Load(5, "tone.wav"));
    m_host.streams = {{"song", 4}, {"tone", 5}};
    Opal::SwitchMusic("song", false);
    music.Update();
    EXPECT_TRUE(music.IsPlaying(4));
    EXPECT_EQ(music.GetVolume(4), 1.0f);
    KAudio::advanceNullClock(0.5);
    // A step of 100 exceeds the whole volume range, so the single update below ends the fade and
    // stops the track at 0.5 s.
    Opal::FadeOutMusic(100);
    music.Update();
    EXPECT_FALSE(music.IsPlaying(4));
    Opal::SwitchMusic("song", true);
    EXPECT_TRUE(music.IsPlaying(4));
    EXPECT_NEAR(music.GetPosition(4), 0.5f, 0.01f);
    EXPECT_EQ(music.GetVolume(4), 0.0f);  // fading back in
    KAudio::advanceNullClock(0.25);
    Opal::ResumeMusic("tone");  // the other track from its own position (the start)
    // Fades advance by updates and not by the audio clock, so a hundred steps of 0.01 give the
    // fade-out of "song" time to stop it while "tone" plays on.
    for (int i = 0; i < 100; ++i)
        music.Update();
    EXPECT_FALSE(music.IsPlaying(4));
    EXPECT_TRUE(music.IsPlaying(5));
    EXPECT_EQ(Opal::GetCurrentMusicId(), 5);
    m_host.musicManager = nullptr;
    Opal::ResetGameSoundState();
}

}  // namespace
