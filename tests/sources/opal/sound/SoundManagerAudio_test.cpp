/*
 * Plays samples through the real sound manager on an output whose clock the tests move by hand. A
 * sample is loaded under an id, and GetSoundInstance hands out instances of it that are played,
 * changed and released one by one. Ended or released instances stay in the manager until a later
 * fetch purges them, so several tests depend on when the next fetch happens. The tests also cover
 * the instance limit, loading and its failures, reloads, mixing and pausing.
 */
#include "sources/opal/sound/SoundManagerAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sources/opal/sound/AudioInit.h"
#include "tests/sources/opal/sound/SoundTestSupport.h"

using Opal::SoundInstance;
using Opal::SoundManager_Audio;

namespace {

class SoundManagerAudioTest : public sound_test::SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        m_sounds = std::make_unique<SoundManager_Audio>();
        ASSERT_TRUE(m_sounds->HasDevice());
    }
    void TearDown() override
    {
        // The manager must go first: its destruction is what brings the audio init count to 0 and
        // shuts the library down, as checked before the base fixture ends.
        m_sounds.reset();
        EXPECT_EQ(Opal::MusicManager_AudioInit::GetCount(), 0);
        EXPECT_FALSE(KAudio::isInitialized());
        SoundTest::TearDown();
    }
    std::unique_ptr<SoundManager_Audio> m_sounds;
};

TEST_F(SoundManagerAudioTest, TheThirtyThirdInstanceWaitsForAPurge)
{
    ASSERT_TRUE(m_sounds->Load(3, "tone.wav", 1.0f));
    std::vector<SoundInstance*> live;
    for (int i = 0; i < 32; ++i) {
        SoundInstance* instance = m_sounds->GetSoundInstance(3);
        ASSERT_NE(instance, nullptr) << i;
        // Each instance has to be playing, or the next fetch would purge it and the limit of 32
        // would never be reached.
        EXPECT_TRUE(instance->PlayOnce());
        live.push_back(instance);
    }
    EXPECT_EQ(m_sounds->GetSoundInstance(3), nullptr);
    EXPECT_NE(log().find("Opal::SoundManager(Audio)::GetSoundInstance: WARNING : Too much active samples"),
              std::string::npos);
    // Release only marks the instance. The next fetch purges it and adds a new one, so the count
    // is 31 + 1 = 32 again.
    live[7]->Release();  // one of them finishes
    EXPECT_NE(m_sounds->GetSoundInstance(3), nullptr);
    EXPECT_EQ(m_sounds->CountInstances(), 32);
    // Sounds that end by themselves are purged as well.
    KAudio::advanceNullClock(1.1);
    // The 1 s tones are over after 1.1 s, and the instance fetched last was never started, so this
    // fetch purges them and just the new one remains.
    EXPECT_NE(m_sounds->GetSoundInstance(3), nullptr);
    EXPECT_EQ(m_sounds->CountInstances(), 1);
}

TEST_F(SoundManagerAudioTest, LoadTriesSoundExtensionsAndKeepsTheGivenName)
{
    ASSERT_TRUE(m_sounds->Load(0, "beep", 2.0f));
    EXPECT_EQ(m_sounds->GetIDByName("BEEP"), 0);
    // The sample is known by the name it was asked for, without the extension that was found for
    // it.
    EXPECT_EQ(m_sounds->GetIDByName("beep.ogg"), -1);
    EXPECT_EQ(m_sounds->GetSampleVolume(0), 1.0f);  // clamped at load
    // A name already loaded in other letter case returns its existing id; the volume given here
    // isn't needed for a second load.
    EXPECT_EQ(m_sounds->AutoLoad("Beep", 1.0f), 0);
    EXPECT_EQ(m_sounds->AutoLoad("tone", 0.5f), 1);
    // Short sounds are held decoded: 16-bit mono at 22050 Hz for 0.5 s and 1 s.
    EXPECT_EQ(m_sounds->GetLoadedBytes(), 22050 + 44100);
    // A new instance starts at its sample's volume, 0.5 here.
    SoundInstance* instance = m_sounds->GetSoundInstance(1);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetVolume(), 0.5f);
    EXPECT_NEAR(instance->Length(), 1.0f, 0.001f);
}

TEST_F(SoundManagerAudioTest, ALongSoundKeepsItsFileAndDecodesAsItPlays)
{
    // 70 s at 8 kHz is more frames than a sound decoded whole may have.
    write("long.ogg", testsupport::makeTone(testsupport::ToneFormat::Ogg, 0, 70.0, 8000));
    ASSERT_TRUE(m_sounds->Load(0, "long", 1.0f));
    // The count equals the size of the compressed file; decoded, 70 s at 8000 Hz would be 560,000
    // frames.
    EXPECT_EQ(m_sounds->GetLoadedBytes(), static_cast<int>(std::filesystem::file_size(m_game + "/long.ogg")));
    SoundInstance* instance = m_sounds->GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_NEAR(instance->Length(), 70.0f, 0.01f);
    EXPECT_TRUE(instance->PlayOnce());
    KAudio::advanceNullClock(0.5);
    EXPECT_TRUE(instance->IsPlaying());
}

TEST_F(SoundManagerAudioTest, FailuresAreLoggedAndLeaveTheIdFree)
{
    // Ids run from 0 to 255, so -1 and 256 are the nearest values outside. The other two cases
    // have a usable id but a file that is missing or can't be decoded.
    struct Case {
        int id;
        const char* name;
        const char* line;
    } cases[] = {
        {-1, "tone.wav", "Opal::SoundManager(Audio)::Load: WARNING : Invalid sample ID, failed to load: tone.wav"},
        {256, "tone.wav", "Opal::SoundManager(Audio)::Load: WARNING : Invalid sample ID, failed to load: tone.wav"},
        {4, "missing", "Opal::SoundManager(Audio)::Load: WARNING : failed to load [4]: missing"},
        {5, "garbage", "Opal::SoundManager(Audio)::Load: WARNING : failed to create sample [5]: garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_sounds->Load(c.id, c.name, 1.0f));
        EXPECT_NE(log().find(c.line), std::string::npos);
    }
    EXPECT_EQ(m_sounds->FindFreeID(), 0);
    // An id out of range and one in range with nothing loaded both give null, but with different
    // warnings.
    EXPECT_EQ(m_sounds->GetSoundInstance(300), nullptr);
    EXPECT_NE(log().find("GetSoundInstance: WARNING : Invalid sample ID [300]"), std::string::npos);
    EXPECT_EQ(m_sounds->GetSoundInstance(9), nullptr);
    EXPECT_NE(log().find("GetSoundInstance: WARNING : Sample ID [9] not found"), std::string::npos);
    // For an empty id these calls report false or 0.
    EXPECT_FALSE(m_sounds->ReleaseSample(9));
    EXPECT_FALSE(m_sounds->Reload(9));
    EXPECT_EQ(m_sounds->GetSampleVolume(9), 0.0f);
}

TEST_F(SoundManagerAudioTest, ReloadLogsAndReleasesTheInstancesOfTheId)
{
    ASSERT_TRUE(m_sounds->Load(2, "tone.wav", 1.0f));
    ASSERT_TRUE(m_sounds->Load(6, "beep", 1.0f));
    SoundInstance* old = m_sounds->GetSoundInstance(2);
    ASSERT_TRUE(old->PlayOnce());  // a stopped instance would go at the next fetch
    // An instance of another id, to show that loading over id 2 leaves the rest playing.
    SoundInstance* other = m_sounds->GetSoundInstance(6);
    ASSERT_TRUE(other->PlayOnce());
    ASSERT_TRUE(m_sounds->Load(2, "tone.wav", 0.5f));
    EXPECT_NE(
        log().find("Opal::SoundManager(Audio)::Load: WARNING : reloaded sound with the same ID: 2, file: tone.wav"),
        std::string::npos);
    // The old instance is still valid to call, but silent and released.
    EXPECT_TRUE(old->IsReleased());
    EXPECT_FALSE(old->IsPlaying());
    EXPECT_FALSE(old->PlayOnce());
    EXPECT_TRUE(other->IsPlaying());
    // Reloading keeps the volume from the latest load, 0.5, and not the 1.0 of the first.
    ASSERT_TRUE(m_sounds->Reload(2));
    EXPECT_EQ(m_sounds->GetSampleVolume(2), 0.5f);
    SoundInstance* fresh = m_sounds->GetSoundInstance(2);
    ASSERT_NE(fresh, nullptr);
    // The two are the new instance and the one of id 6, which still plays.
    EXPECT_EQ(m_sounds->CountInstances(), 2);  // the released one was purged
    EXPECT_TRUE(fresh->PlayOnce());
}

TEST_F(SoundManagerAudioTest, InstancesPlayWithPitchPanVolumeAndLooping)
{
    ASSERT_TRUE(m_sounds->Load(0, "tone.wav", 0.5f));
    SoundInstance* instance = m_sounds->GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    m_sounds->SetMasterVolume(0.5f);
    // Pitch is in semitones: 12 doubles the playing rate, and -12 would halve it.
    instance->SetPitch(12);
    instance->SetPan(-1);
    EXPECT_TRUE(instance->PlayOnce());
    std::vector<float> mix;
    // At double rate 441 Hz becomes 882 Hz, and 0.2 s of it holds about 176 rising crossings. The
    // peak is 0.5 x 0.5 x 0.5 = 0.125, and dividing by the root of two gives the RMS level of a
    // sine.
    KAudio::advanceNullClock(0.2, &mix);
    // 441 Hz at twice the rate; 0.5 x 0.5 of a half-scale sine; right silent.
    EXPECT_NEAR(testsupport::risingZeroCrossings(mix, 0), 176, 2);
    EXPECT_NEAR(testsupport::rmsLevel(mix, 0), 0.125 / std::sqrt(2.0), 0.005);
    EXPECT_EQ(testsupport::rmsLevel(mix, 1), 0.0);
    // With the 0.2 s above this makes 0.6 s, past the 0.5 s that the sound lasts at double rate.
    KAudio::advanceNullClock(0.4);
    EXPECT_FALSE(instance->IsPlaying());  // a one-second sound at double rate
    // Reaching the end by itself releases an instance, so another has to be fetched for the next
    // part.
    EXPECT_TRUE(instance->IsReleased());

    SoundInstance* looping = m_sounds->GetSoundInstance(0);
    // Sixty semitones are five octaves: 22050 Hz x 32 = 705,600 Hz, well over the limit.
    looping->SetPitch(60);  // far above the limit: clamped to 100000 Hz
    looping->SetLooping(true);
    looping->PlayOnce();
    KAudio::advanceNullClock(2.0);  // 0.22 s per pass at 100000 Hz
    EXPECT_TRUE(looping->IsPlaying());
    // Clearing the flag while it plays lets the current pass run out, at most 0.22 s, so the 0.5 s
    // below are enough.
    looping->SetLooping(false);
    KAudio::advanceNullClock(0.5);
    EXPECT_FALSE(looping->IsPlaying());
}

TEST_F(SoundManagerAudioTest, PlayOnceLeavesAPlayingInstanceAndRestartsAPausedOne)
{
    ASSERT_TRUE(m_sounds->Load(0, "tone.wav", 1.0f));
    SoundInstance* instance = m_sounds->GetSoundInstance(0);
    ASSERT_TRUE(instance->PlayOnce());
    KAudio::advanceNullClock(0.5);
    EXPECT_TRUE(instance->PlayOnce());  // already playing: no restart
    KAudio::advanceNullClock(0.4);
    EXPECT_TRUE(instance->IsPlaying());
    instance->Play(true);  // pause
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->PlayOnce());  // paused: from the start
    // The pause came at about 0.9 s: continuing would reach 1.3 s, past the end of the 1 s tone,
    // while a restart is only at 0.4 s.
    KAudio::advanceNullClock(0.4);
    EXPECT_TRUE(instance->IsPlaying());  // would have ended had it continued
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsReleased());  // stopped means paused and rewound
}

TEST_F(SoundManagerAudioTest, APausedManagerHandsOutNothingAndResumes)
{
    ASSERT_TRUE(m_sounds->Load(0, "tone.wav", 1.0f));
    SoundInstance* instance = m_sounds->GetSoundInstance(0);
    instance->PlayOnce();
    m_sounds->PauseAll();
    EXPECT_TRUE(m_sounds->IsPaused());
    EXPECT_EQ(m_sounds->GetSoundInstance(0), nullptr);
    EXPECT_FALSE(m_sounds->IsSamplePlaying(0));
    m_sounds->StopAllSamples();  // ignored while paused
    // Twice the length of the tone, yet it still plays after the resume, because a paused sound
    // keeps its position.
    KAudio::advanceNullClock(2.0);
    m_sounds->ResumeAll();
    EXPECT_TRUE(m_sounds->IsSamplePlaying(0));
    // Stopping by sample id releases its instances, unlike Stop on an instance, which leaves it
    // usable.
    m_sounds->StopSample(0);
    EXPECT_TRUE(instance->IsReleased());
}
}  // namespace
