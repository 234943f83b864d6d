#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "tests/sources/opal/sound/SoundTestSupport.h"

namespace {

using SoundIdsTest = sound_test::SoundTest;

// The loader reserves an id, loads under it and later unloads it. Whether it
// gives the reservation back after the load, only when the load is dropped,
// or not at all, and whether the load succeeds, no id may stay taken.
TEST_F(SoundIdsTest, LoadUnloadCyclesNeverLeakIds)
{
    Opal::SoundManager_Audio sounds;
    Opal::MusicManager_Audio music;
    ASSERT_TRUE(sounds.Load(0, "beep", 1.0f));  // one sound that stays
    const int freeSamples = sounds.CountFreeIDs();
    const int freeStreams = music.CountFreeIDs();
    EXPECT_EQ(freeSamples, 255);
    EXPECT_EQ(freeStreams, 256);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const bool fails = cycle % 4 == 3;
        const int releaseRule = cycle % 3;  // 0 after the load, 1 never, 2 before the unload
        const int sample = sounds.ReserveFreeID();
        const int stream = music.ReserveFreeID();
        ASSERT_GE(sample, 0);
        ASSERT_GE(stream, 0);
        EXPECT_EQ(sounds.Load(sample, fails ? "missing" : "tone.wav", 1.0f), !fails);
        EXPECT_EQ(music.Load(stream, fails ? "missing" : "tone.wav"), !fails);
        // Loaded or still reserved by its owner: nobody else gets the id.
        EXPECT_NE(sounds.FindFreeID(), sample);
        EXPECT_NE(music.FindFreeID(), stream);
        if (releaseRule == 0) {
            sounds.ReleaseID(sample);
            music.ReleaseID(stream);
        }
        if (sounds.GetSoundInstance(sample))
            sounds.PlaySample(sample);
        if (releaseRule == 2) {
            sounds.ReleaseID(sample);
            music.ReleaseID(stream);
        }
        sounds.ReleaseSample(sample);
        music.Unload(stream);
    }
    EXPECT_EQ(sounds.CountFreeIDs(), freeSamples);
    EXPECT_EQ(music.CountFreeIDs(), freeStreams);
    EXPECT_EQ(KAudio::channelCount(), 0);
}

TEST_F(SoundIdsTest, ReservedIdsRunOut)
{
    Opal::MusicManager_Audio music;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(music.ReserveFreeID(), i);
    EXPECT_EQ(music.ReserveFreeID(), -1);
    EXPECT_NE(log().find("Opal::MusicManager(Audio)::ReserveFreeID: WARNING : can't find free ID"), std::string::npos);
    EXPECT_EQ(music.AutoLoad("music/song", false), -1);
    EXPECT_NE(log().find("Opal::MusicManager(Audio)::AutoLoad: WARNING : No valid stream ID left."), std::string::npos);
    music.ReleaseID(17);
    EXPECT_EQ(music.FindFreeID(), 17);
}

// A loader thread reloads and releases a sample while the logic thread keeps
// calling the instances it was handed. Run under ASan and TSan: no instance is
// deleted under the logic thread, no sample bytes are freed under a stream.
TEST_F(SoundIdsTest, ReloadOnALoaderThreadWhileTheLogicThreadPlays)
{
    Opal::SoundManager_Audio sounds;
    ASSERT_TRUE(sounds.Load(1, "tone.wav", 1.0f));
    ASSERT_TRUE(sounds.Load(2, "beep", 1.0f));
    // A looping instance held across the whole run, as game code holds an
    // ambient sound, and short ones fetched and played as the helpers do.
    Opal::SoundInstance* held = sounds.GetSoundInstance(1);
    ASSERT_NE(held, nullptr);
    held->SetLooping(true);
    held->PlayOnce();
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 60; ++i) {
            EXPECT_TRUE(sounds.Reload(1));
            EXPECT_TRUE(sounds.Load(2, i % 2 ? "beep" : "tone.wav", 0.8f));
            sounds.SetSampleVolume(1, 0.7f);
        }
        sounds.ReleaseSample(1);
        done = true;
    });
    int handedOut = 0;
    while (!done.load()) {
        for (int id : {1, 2}) {
            Opal::SoundInstance* instance = sounds.GetSoundInstance(id);
            if (!instance)
                continue;
            ++handedOut;
            instance->SetPitch(3);
            instance->SetPan(0.5f);
            instance->SetVolume(0.5f);
            instance->PlayOnce();
            instance->Length();
        }
        KAudio::advanceNullClock(0.01);
        held->SetVolume(0.4f);
        held->IsPlaying();
        held->PlayOnce();
        sounds.StopSample(2);
    }
    loader.join();
    EXPECT_GT(handedOut, 0);
    EXPECT_TRUE(held->IsReleased());  // silent, yet still safe to call
    EXPECT_FALSE(held->PlayOnce());
    EXPECT_GT(sounds.CountSetAside(), 0);
    EXPECT_EQ(sounds.GetSoundInstance(1), nullptr);
    EXPECT_NE(sounds.GetSoundInstance(2), nullptr);
}

// Loader threads load and unload tracks while the logic thread plays, fades
// and measures another (run under TSan as well).
TEST_F(SoundIdsTest, MusicLoadsOnLoaderThreadsWhileTheLogicThreadPlays)
{
    Opal::MusicManager_Audio music;
    ASSERT_TRUE(music.Load(0, "music/song"));
    music.PlayMusic(0, true, 0.01f);
    std::atomic<int> running{2};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 2; ++t)
        loaders.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const int id = music.ReserveFreeID();
                if (music.Load(id, t ? "music/tune.mod" : "tone.wav"))
                    music.SetVolume(id, 0.5f);
                music.PlayMusic(id, false, 0);
                music.Unload(id);
            }
            --running;
        });
    while (running.load() > 0) {
        music.Update();
        KAudio::advanceNullClock(0.01);
        music.GetPosition(0);
        music.FadeOutAll(0.001f, true);
        music.PlayMusicEx(0, -1, 0.01f, true);
    }
    for (std::thread& t : loaders)
        t.join();
    EXPECT_TRUE(music.IsPlaying(0));
    EXPECT_EQ(music.CountFreeIDs(), 255);
}

}  // namespace
