// The managers on OpenAL Soft (the test command sets ALSOFT_DRIVERS=null):
// the factories choose the audio family, a sample and a music track play in
// real time, and the shell's pause and resume reach both.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "tests/sources/opal/sound/SoundTestSupport.h"
#include "tests/support/wait/StateWait.h"

namespace {

class SoundOpenALTest : public sound_test::SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        KAudio::selectOutput(KAudioOutputKind::OpenAL);
    }
};

TEST_F(SoundOpenALTest, SamplesAndMusicPlayOnTheDevice)
{
    std::unique_ptr<Opal::MusicManager> music(Opal::CreateMusicManager(false));
    std::unique_ptr<Opal::SoundManager> sounds(Opal::CreateSoundManager(false));
    ASSERT_NE(dynamic_cast<Opal::MusicManager_Audio*>(music.get()), nullptr);
    ASSERT_NE(dynamic_cast<Opal::SoundManager_Audio*>(sounds.get()), nullptr);

    const int beep = sounds->AutoLoad("beep", 1.0f);
    ASSERT_GE(beep, 0);
    sounds->PlaySample(beep);
    EXPECT_TRUE(sounds->IsSamplePlaying(beep));
    EXPECT_TRUE(testsupport::PollUntil([&] { return !sounds->IsSamplePlaying(beep); }));

    const int song = music->AutoLoad("music/song", false);
    ASSERT_GE(song, 0);
    music->PlayMusic(song, true, 0.05f);
    EXPECT_TRUE(testsupport::PollUntil([&] { return music->GetPosition(song) > 0.1f; }));
    for (int i = 0; i < 30; ++i)
        music->Update();
    EXPECT_EQ(music->GetVolume(song), 1.0f);
    sounds->PauseAll();
    music->PauseAll();
    const float at = music->GetPosition(song);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // to show that nothing moves
    EXPECT_EQ(music->GetPosition(song), at);
    sounds->ResumeAll();
    music->ResumeAll();
    EXPECT_TRUE(testsupport::PollUntil([&] { return music->GetPosition(song) > at; }));
    sounds->ReleaseAllSamples();
    music->UnloadAll();
}

}  // namespace
