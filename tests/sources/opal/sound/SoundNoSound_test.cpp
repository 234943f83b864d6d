/*
 * Pins down what the game gets when no audio output can be used, and how the real managers share
 * one device. The first two tests pass true to the factories and check the fixed answers of the
 * silent managers. The AudioInitTest cases run on the null device: they follow the count kept by
 * MusicManager_AudioInit through Init and Free, then through failed starts that must fall back to
 * silence, and last through managers destroyed in an order that could close the device too early.
 */
#include "sources/opal/sound/SoundNoSound.h"

#include <gtest/gtest.h>

#include <memory>

#include "sources/opal/sound/AudioInit.h"
#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "tests/sources/opal/sound/SoundTestSupport.h"

namespace {

TEST(SoundNoSound, SilentSoundManagerHandsOutThrowawayInstances)
{
    std::unique_ptr<Opal::SoundManager> sounds(Opal::CreateSoundManager(true));
    ASSERT_NE(dynamic_cast<Opal::SoundManager_NoSound*>(sounds.get()), nullptr);
    // Neither -5 here nor 1000 below was ever loaded, yet both give a usable instance, so callers
    // need no null check when sound is off. The manager owns the instance and keeps one at a time:
    // first must not be touched once second has been asked for.
    Opal::SoundInstance* first = sounds->GetSoundInstance(-5);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->PlayOnce());
    EXPECT_TRUE(first->IsReleased());
    EXPECT_EQ(first->Length(), -1.0f);
    first->SetVolume(0.25f);
    EXPECT_EQ(first->GetVolume(), 0.25f);
    Opal::SoundInstance* second = sounds->GetSoundInstance(1000);  // deletes the first
    ASSERT_NE(second, nullptr);
    sounds->PlaySample(3);  // deletes the second
    // Load answers true without any such file, so code that checks the result carries on in
    // silence.
    EXPECT_TRUE(sounds->Load(7, "anything", 1.0f));
    EXPECT_EQ(sounds->AutoLoad("x", 1.0f), 0);
    EXPECT_EQ(sounds->GetIDByName("x"), 0);
    EXPECT_FALSE(sounds->IsSamplePlaying(0));
    EXPECT_EQ(sounds->GetSampleVolume(0), 1.0f);
    EXPECT_EQ(sounds->GetLoadedBytes(), -1);
    // The value comes back as it was given: 3.5 is not cut down to 1.
    sounds->SetMasterVolume(3.5f);
    EXPECT_EQ(sounds->GetMasterVolume(), 3.5f);
    sounds->PauseAll();
    EXPECT_TRUE(sounds->IsPaused());
    EXPECT_NE(sounds->GetSoundInstance(0), nullptr);  // pausing changes nothing else
    sounds->ResumeAll();
    EXPECT_FALSE(sounds->IsPaused());
}

TEST(SoundNoSound, SilentMusicManagerKnowsNothing)
{
    std::unique_ptr<Opal::MusicManager> music(Opal::CreateMusicManager(true));
    ASSERT_NE(dynamic_cast<Opal::MusicManager_NoSound*>(music.get()), nullptr);
    // Negative, zero and large ids all get the same answers, so no id has to be loaded before it
    // is asked about.
    for (int id : {-1, 0, 255, 999}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(music->GetLength(id), -1.0f);
        EXPECT_EQ(music->GetPosition(id), -1.0f);
        EXPECT_EQ(music->GetVolume(id), 1.0f);
        EXPECT_FALSE(music->IsPlaying(id));
    }
    EXPECT_TRUE(music->Load(1, "x"));
    EXPECT_EQ(music->GetLoadedBytes(), -1);
    music->SetMasterVolume(-2.0f);
    EXPECT_EQ(music->GetMasterVolume(), -2.0f);
}

using AudioInitTest = sound_test::SoundTest;

TEST_F(AudioInitTest, SharesTheDeviceByReferenceCount)
{
    ASSERT_TRUE(Opal::MusicManager_AudioInit::Init());
    EXPECT_NE(log().find("Opal::MusicManager_AudioInit: Initializing audio library (1000000)"), std::string::npos);
    ASSERT_TRUE(Opal::MusicManager_AudioInit::Init());
    // Two Init calls make the count 2. The first Free leaves 1 and the device stays open, the
    // second reaches 0 and closes it, and the third finds nothing to release, returns false and
    // logs a warning.
    EXPECT_EQ(Opal::MusicManager_AudioInit::GetCount(), 2);
    EXPECT_TRUE(Opal::MusicManager_AudioInit::Free());
    EXPECT_TRUE(KAudio::isInitialized());
    EXPECT_TRUE(Opal::MusicManager_AudioInit::Free());
    EXPECT_FALSE(KAudio::isInitialized());
    EXPECT_FALSE(Opal::MusicManager_AudioInit::Free());
    EXPECT_NE(log().find("Opal::MusicManager_AudioInit::Free: WARNING : Audio already released."), std::string::npos);
}

TEST_F(AudioInitTest, WithoutAWindowOrADeviceTheGameGetsSilentManagers)
{
    struct Case {
        const char* name;
        bool window;
        bool device;
        const char* line;
    } cases[] = {
        {"no window", false, true, "Opal::MusicManager_AudioInit::Init: WARNING : no valid window"},
        {"no device", true, false, "Opal::MusicManager_AudioInit::Init: WARNING : audio init failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.window = c.window;
        KAudio::setNullDeviceAvailable(c.device);
        std::unique_ptr<Opal::MusicManager> music(Opal::CreateMusicManager(false));
        std::unique_ptr<Opal::SoundManager> sounds(Opal::CreateSoundManager(false));
        EXPECT_NE(dynamic_cast<Opal::MusicManager_NoSound*>(music.get()), nullptr);
        EXPECT_NE(dynamic_cast<Opal::SoundManager_NoSound*>(sounds.get()), nullptr);
        EXPECT_NE(log().find(c.line), std::string::npos);
        EXPECT_NE(log().find("Opal::CreateSoundManager: no audio device, sound is off"), std::string::npos);
        // A failed Init must leave no reference behind, or the count would never get back to 0 and
        // the device would stay open later.
        EXPECT_EQ(Opal::MusicManager_AudioInit::GetCount(), 0);
    }
    // Without a host at all there is no window either.
    Opal::SetSoundHost(nullptr);
    // The device is made available again so that the missing host is the only reason left for Init
    // to fail.
    KAudio::setNullDeviceAvailable(true);
    EXPECT_FALSE(Opal::MusicManager_AudioInit::Init());
}

TEST_F(AudioInitTest, AManagerThatGotNoDeviceNeverClosesAnothersDevice)
{
    m_host.window = false;
    auto early = std::make_unique<Opal::MusicManager_Audio>();
    EXPECT_FALSE(early->HasDevice());
    m_host.window = true;
    auto sounds = std::make_unique<Opal::SoundManager_Audio>();
    ASSERT_TRUE(sounds->HasDevice());
    // early never took a reference. If its destructor released one all the same, the count would
    // drop from 1 to 0 and the device would close while sounds still uses it.
    early.reset();
    EXPECT_TRUE(KAudio::isInitialized());
    EXPECT_TRUE(sounds->Load(0, "tone.wav", 1.0f));
    sounds.reset();
    EXPECT_FALSE(KAudio::isInitialized());
}

}  // namespace
