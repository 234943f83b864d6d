/*
 * Runs the real music manager on an output whose clock the tests move themselves. Two kinds of
 * time are at work: KAudio::advanceNullClock moves the playing position, while each Update moves
 * fades by one step, so fade lengths are counted in updates and not in seconds. The tests cover
 * loading by name and extension, fades and their order, start offsets, and what a paused manager
 * ignores.
 */
#include "sources/opal/sound/MusicManagerAudio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/sources/opal/sound/SoundTestSupport.h"

using Opal::MusicManager_Audio;

namespace {

class MusicManagerAudioTest : public sound_test::SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        m_music = std::make_unique<MusicManager_Audio>();
        ASSERT_TRUE(m_music->HasDevice());
    }
    void TearDown() override
    {
        // The manager goes first, because the channel count below shows that it gave back its
        // channels; the base fixture is taken down last.
        m_music.reset();
        EXPECT_EQ(KAudio::channelCount(), 0);
        SoundTest::TearDown();
    }
    // Updates until the id's fade has ended; the number of updates it took.
    int UpdatesUntilFadeEnds(int id)
    {
        int updates = 0;
        // The limit keeps a fade that never ends from hanging the test; a count of 1000 would then
        // fail the caller's comparison.
        while (m_music->HasFade(id) && updates < 1000) {
            m_music->Update();
            ++updates;
        }
        return updates;
    }
    std::unique_ptr<MusicManager_Audio> m_music;
};

TEST_F(MusicManagerAudioTest, StreamsByExtensionAndLoadsEverythingElseAsModules)
{
    struct Case {
        const char* name;
        bool streamed;
        float seconds;
    } cases[] = {
        {"music/song", true, 2.0f},        // bare name: ".ogg" found first
        {"music/THEME.MP3", true, 1.0f},   // capital extension still streams
        {"music/tune.mod", false, 0.96f},  // a module
        {"music/tune.bin", false, 0.96f},  // any other extension: a module
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_music->Load(id, c.name));
        EXPECT_EQ(m_music->GetIDByName(c.name), id);
        EXPECT_NEAR(m_music->GetLength(id), c.seconds, 0.11f);
        EXPECT_EQ(m_music->GetVolume(id), 1.0f);
        // A module restarts at order 0: its looping is the module's own.
        m_music->PlayMusic(id, true, 0);
        // Longer than the longest track here, 2.0 s, so a track that still plays must have looped.
        KAudio::advanceNullClock(2.5);
        EXPECT_TRUE(m_music->IsPlaying(id));
        m_music->StopMusic(id);
        ++id;
    }
    EXPECT_EQ(m_music->GetIDByName("MUSIC/SONG"), 0);
    // With false, a name already loaded in any letter case returns its id; with true it is loaded
    // again, under 4, since 0 to 3 are taken.
    EXPECT_EQ(m_music->AutoLoad("music/Song", false), 0);
    EXPECT_EQ(m_music->AutoLoad("music/song", true), 4);
    // Neither streams nor modules add to this count.
    EXPECT_EQ(m_music->GetLoadedBytes(), 0);

    // A file that isn't found and one that can't be decoded both fail to load, but each has its
    // own log line.
    EXPECT_FALSE(m_music->Load(9, "music/none"));
    EXPECT_NE(log().find("Opal::MusicManager(Audio)::Load: WARNING : file not found: music/none"), std::string::npos);
    EXPECT_FALSE(m_music->Load(9, "garbage.ogg"));
    EXPECT_NE(log().find("Opal::MusicManager(Audio)::Load: WARNING : failed to load: garbage.ogg"), std::string::npos);
    ASSERT_TRUE(m_music->Load(0, "tone.wav"));
    EXPECT_NE(log().find("reloaded stream with the same ID: 0, file: tone.wav"), std::string::npos);
    // An unknown id gives -1 for length and position but 0 for volume.
    EXPECT_EQ(m_music->GetLength(77), -1.0f);
    EXPECT_EQ(m_music->GetPosition(77), -1.0f);
    EXPECT_EQ(m_music->GetVolume(77), 0.0f);
    EXPECT_FALSE(m_music->Unload(77));
}

// The game's intro film is its own soundtrack: its Ogg file, sound stream
// first, streams as music like a plain Ogg file.
TEST_F(MusicManagerAudioTest, AnOggFilmStreamsItsSoundAsMusic)
{
    std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/content/screens/video/intro.ogv", std::ios::binary);
    const std::string film((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(film.empty());
    // Copied into the game folder so that it loads by a game path like any other track.
    files_test::writeFile(m_game + "/video/film.ogv", film);
    ASSERT_TRUE(m_music->Load(0, "video/film.ogv")) << log();
    EXPECT_NEAR(m_music->GetLength(0), 4.0f, 0.11f);
    EXPECT_EQ(m_music->GetLoadedBytes(), 0) << "streamed, not held in memory";
    m_music->PlayMusic(0, false, 0);
    KAudio::advanceNullClock(1.0);
    EXPECT_TRUE(m_music->IsPlaying(0));
    m_music->StopMusic(0);
}

TEST_F(MusicManagerAudioTest, FadesInOverAHundredUpdatesAndOutOfHalfInFifty)
{
    ASSERT_TRUE(m_music->Load(0, "music/song"));
    m_music->PlayMusicEx(0, 0, 0.01f, true);
    EXPECT_EQ(m_music->GetVolume(0), 0.0f);
    // The first update lifts the level from 0 to 0.01, leaving about 99 steps to full volume; the
    // tolerance of one allows for rounding in the repeated sum.
    m_music->Update();
    EXPECT_NEAR(m_music->GetVolume(0), 0.01f, 1e-6f);  // the fade level while fading
    EXPECT_NEAR(UpdatesUntilFadeEnds(0), 99, 1);
    EXPECT_EQ(m_music->GetVolume(0), 1.0f);

    m_music->SetVolume(0, 0.5f);
    m_music->FadeOut(0, 0.01f, true);
    EXPECT_EQ(m_music->GetVolume(0), 0.5f);
    // Going down from 0.5 by 0.01 takes about 50 steps, with room for one or two more updates.
    EXPECT_NEAR(UpdatesUntilFadeEnds(0), 51, 1);
    EXPECT_FALSE(m_music->IsPlaying(0));
    // Once the fade is over, the volume reads as the value that was set, not the faded level of
    // zero.
    EXPECT_EQ(m_music->GetVolume(0), 0.5f);

    // A fade-out that catches a fade-in goes down from the level reached.
    m_music->PlayMusicEx(0, 0, 0.01f, true);
    for (int i = 0; i < 20; ++i)
        m_music->Update();
    // Twenty updates have reached 0.2 on the way to 0.5, so the way down takes about 20 steps
    // instead of 50.
    m_music->FadeOut(0, 0.01f, true);
    EXPECT_NEAR(m_music->GetVolume(0), 0.2f, 1e-5f);
    EXPECT_NEAR(UpdatesUntilFadeEnds(0), 21, 1);

    m_music->SetVolume(0, 0.0f);
    m_music->FadeOut(0, 0.01f, true);  // nothing to fade
    EXPECT_FALSE(m_music->HasFade(0));
}

TEST_F(MusicManagerAudioTest, OneFadeEndsPerUpdateAndUnloadLeavesItsFadeToTheNext)
{
    for (int id : {1, 2, 3})
        ASSERT_TRUE(m_music->Load(id, "music/song"));
    for (int id : {1, 2})
        m_music->PlayMusicEx(id, 0, 100.0f, true);  // both would end in the first update
    // An update stops after the first fade it finishes, so the fade of track 2 waits for the next
    // one even though its step is large enough.
    m_music->Update();
    EXPECT_FALSE(m_music->HasFade(1));
    EXPECT_TRUE(m_music->HasFade(2));
    m_music->Update();
    EXPECT_FALSE(m_music->HasFade(2));

    m_music->PlayMusicEx(1, 0, 0.01f, true);
    m_music->PlayMusicEx(3, 0, 0.01f, true);
    m_music->Update();
    EXPECT_TRUE(m_music->Unload(1));
    // Unloading removes the track but not its fade entry, which the next update has to clear.
    EXPECT_TRUE(m_music->HasFade(1));
    const float before = m_music->GetVolume(3);
    m_music->Update();  // drops the orphaned fade and stops there
    EXPECT_FALSE(m_music->HasFade(1));
    // The update that cleared the entry went no further, so track 3 missed a step and keeps its
    // level until the update after.
    EXPECT_EQ(m_music->GetVolume(3), before);
    m_music->Update();
    EXPECT_GT(m_music->GetVolume(3), before);
}

TEST_F(MusicManagerAudioTest, ANegativeOffsetContinuesWhereTheTrackStands)
{
    ASSERT_TRUE(m_music->Load(0, "music/song"));
    m_music->PlayMusic(0, false, 0);
    KAudio::advanceNullClock(0.5);
    m_music->PauseMusic(0, true);
    EXPECT_FALSE(m_music->IsPlaying(0));
    // Offset -1 keeps the position, here the 0.5 s at which the track was paused; 0 or more, as
    // further down, seeks to that time.
    m_music->PlayMusicEx(0, -1, 0, false);
    EXPECT_TRUE(m_music->IsPlaying(0));
    EXPECT_NEAR(m_music->GetPosition(0), 0.5f, 0.01f);
    KAudio::advanceNullClock(0.5);
    // Stopping does not rewind a stream: it stays at 0.5 + 0.5 = 1.0 s, where the next call picks
    // it up.
    m_music->StopMusic(0);
    m_music->PlayMusicEx(0, -1, 0, false);  // a stopped stream continues too
    EXPECT_NEAR(m_music->GetPosition(0), 1.0f, 0.01f);
    m_music->PlayMusicEx(0, 0, 0, false);
    EXPECT_NEAR(m_music->GetPosition(0), 0.0f, 0.01f);
    m_music->PlayMusicEx(0, 1.5f, 0, false);
    EXPECT_NEAR(m_music->GetPosition(0), 1.5f, 0.01f);
    // From 1.5 s this passes the track's end at 2.0 s.
    KAudio::advanceNullClock(0.6);
    EXPECT_FALSE(m_music->IsPlaying(0));  // not looping: it ended
}

TEST_F(MusicManagerAudioTest, APausedManagerIgnoresRequestsAndFreezesFades)
{
    ASSERT_TRUE(m_music->Load(0, "music/song"));
    ASSERT_TRUE(m_music->Load(1, "tone.wav"));
    m_music->PlayMusicEx(0, 0, 0.01f, true);
    m_music->PlayMusic(1, true, 0);
    // Paused on its own before the whole manager is, to see what ResumeAll does with it.
    m_music->PauseMusic(1, true);
    m_music->Update();
    m_music->PauseAll();
    EXPECT_TRUE(m_music->IsPaused());
    EXPECT_FALSE(m_music->IsPlaying(0));
    // Updates, stops, fades and plays have no effect during the pause: the level stays at the 0.01
    // reached by the one update before it.
    m_music->Update();
    m_music->StopMusic(0);
    m_music->FadeOutAll(0.5f, true);
    m_music->PlayMusic(1, true, 0);
    EXPECT_NEAR(m_music->GetVolume(0), 0.01f, 1e-6f);
    m_music->ResumeAll();
    EXPECT_TRUE(m_music->IsPlaying(0));
    EXPECT_TRUE(m_music->IsPlaying(1));  // paused by PauseMusic, continued too
    // Values above 1 are clamped.
    m_music->SetMasterVolume(4.0f);
    EXPECT_EQ(m_music->GetMasterVolume(), 1.0f);
}

}  // namespace
