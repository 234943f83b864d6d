/*
 * Plays generated sounds through the audio layer's null output, where playback moves as a test
 * advances a virtual clock, so that positions, endings and mixed samples can be held against
 * worked-out numbers. A test typically makes a sound in memory, opens it as a channel handle (0
 * means refused), plays it, advances the clock and looks at the result. The device is shared
 * static state: it must be initialised before a channel can be opened, and started before the
 * clock moves anything. The fixture does both around its tests, while the device test takes those
 * steps itself.
 */
#include "platform/audio/KAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio/AudioFixtures.h"

using testsupport::Bytes;
using testsupport::ToneFormat;

namespace {

// Every test runs on a freshly opened null device with a started mix.
class KAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KAudio::selectOutput(KAudioOutputKind::Null);
        // Switched on each time because the setting is static and the device test switches it off.
        KAudio::setNullDeviceAvailable(true);
        ASSERT_TRUE(KAudio::init(44100));
        ASSERT_TRUE(KAudio::start());
    }
    void TearDown() override
    {
        // The result is ignored: a test may have closed the device already, and a second free
        // returns false. Either way no channel may be left.
        KAudio::free();
        EXPECT_EQ(KAudio::channelCount(), 0);
    }

    // The byte position is converted by the channel's own format, so the handle must still be
    // live: 22050 bytes of 16-bit mono at 22050 Hz are 0.5 seconds.
    static double positionSeconds(KAudioHandle h) { return KAudio::bytesToSeconds(h, KAudio::getPosition(h)); }
};

TEST_F(KAudioTest, DecodesEveryStreamFormatFromMemory)
{
    struct Case {
        const char* name;
        Bytes bytes;
        double seconds;
    } cases[] = {
        {"wav", testsupport::makeTone(ToneFormat::Wav, 441, 1.0), 1.0},
        {"ogg", testsupport::makeTone(ToneFormat::Ogg, 441, 1.0), 1.0},
        {"mp3", testsupport::makeTone(ToneFormat::Mp3, 441, 1.0), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_LT(c.bytes.size(), 50u * 1024);
        const KAudioHandle h = KAudio::createStreamFromMemory(c.bytes.data(), c.bytes.size(), 0);
        ASSERT_NE(h, 0u);
        float rate = 0;
        EXPECT_TRUE(KAudio::getAttribute(h, K_AUDIO_FREQUENCY, &rate));
        // The rate makeTone uses when none is given. Two MP3 frames of padding are then 2304 /
        // 22050 = 0.104 seconds, hence the 0.11 allowed below.
        EXPECT_EQ(rate, 22050.0f);
        // MP3 encoders pad the start and end by up to two frames of 1152 samples.
        EXPECT_NEAR(KAudio::bytesToSeconds(h, KAudio::getLength(h)), c.seconds, 0.11);
        EXPECT_EQ(KAudio::isActive(h), K_AUDIO_STOPPED);
        EXPECT_TRUE(KAudio::freeChannel(h));
    }
}

TEST_F(KAudioTest, RefusesWhatIsNoSound)
{
    const Bytes garbage = testsupport::makeGarbageOgg();
    const Bytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(KAudio::createStreamFromMemory(garbage.data(), garbage.size(), 0), 0u);
    EXPECT_EQ(KAudio::createStreamFromMemory(text.data(), text.size(), 0), 0u);
    EXPECT_EQ(KAudio::createStreamFromMemory(nullptr, 0, 0), 0u);
    EXPECT_EQ(KAudio::loadModuleFromMemory(garbage.data(), garbage.size(), 0), 0u);
    EXPECT_EQ(KAudio::loadModuleFromMemory(text.data(), 0, 0), 0u);
    // Every truncation of a WAV either opens or is refused; none crashes.
    const Bytes wav = testsupport::makeTone(ToneFormat::Wav, 441, 0.05);
    // The whole tone is over 2000 bytes, so each n is a real cut, falling in the header or the
    // first samples; n = 0 passes a valid pointer with no data.
    for (std::size_t n = 0; n < 80; ++n) {
        const KAudioHandle h = KAudio::createStreamFromMemory(wav.data(), n, 0);
        if (h) {
            EXPECT_TRUE(KAudio::play(h, true));
            KAudio::advanceNullClock(0.1);
            KAudio::freeChannel(h);
        }
    }
    EXPECT_EQ(KAudio::channelCount(), 0);
}

TEST_F(KAudioTest, SoundsDecodedWholePlayLikeStreams)
{
    const Bytes ogg = testsupport::makeTone(ToneFormat::Ogg, 441, 0.5, 44100);
    const Bytes garbage = testsupport::makeGarbageOgg();
    EXPECT_EQ(KAudio::decodeWhole(garbage.data(), garbage.size(), 1 << 20), nullptr);
    EXPECT_EQ(KAudio::decodeWhole(ogg.data(), ogg.size(), 22049), nullptr);  // longer than allowed
    // The limit counts frames and is inclusive: 0.5 seconds at 44100 Hz are 22050 frames, refused
    // at 22049 and accepted at 22050.
    const KAudioPcmRef pcm = KAudio::decodeWhole(ogg.data(), ogg.size(), 22050);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(pcm->frames(), 22050);
    EXPECT_EQ(pcm->rate, 44100);
    const KAudioHandle decoded = KAudio::createStreamFromPcm(pcm, 0);
    const KAudioHandle streamed = KAudio::createStreamFromMemory(ogg.data(), ogg.size(), 0);
    ASSERT_NE(decoded, 0u);
    EXPECT_EQ(KAudio::getLength(decoded), KAudio::getLength(streamed));
    KAudio::play(decoded, true);
    std::vector<float> mix;
    KAudio::advanceNullClock(0.25, &mix);
    // 441 Hz over 0.25 seconds gives 110.25 rising crossings.
    EXPECT_NEAR(testsupport::risingZeroCrossings(mix, 0), 110, 2);
    KAudio::advanceNullClock(0.3);
    EXPECT_EQ(KAudio::isActive(decoded), K_AUDIO_STOPPED);
    EXPECT_EQ(KAudio::createStreamFromPcm(nullptr, 0), 0u);
}

TEST_F(KAudioTest, VirtualClockPlaysPausesAndEnds)
{
    const Bytes wav = testsupport::makeTone(ToneFormat::Wav, 441, 1.0);
    const KAudioHandle h = KAudio::createStreamFromMemory(wav.data(), wav.size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(KAudio::getLength(h), 44100u);  // 22050 frames of 16-bit mono
    ASSERT_TRUE(KAudio::play(h, true));
    KAudio::advanceNullClock(0.5);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_PLAYING);
    EXPECT_NEAR(positionSeconds(h), 0.5, 0.01);
    KAudio::pause(h);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_PAUSED);
    KAudio::advanceNullClock(1.0);
    EXPECT_NEAR(positionSeconds(h), 0.5, 0.01);
    KAudio::play(h, false);  // continues
    KAudio::advanceNullClock(0.25);
    EXPECT_NEAR(positionSeconds(h), 0.75, 0.01);
    KAudio::play(h, true);  // restarts
    EXPECT_NEAR(positionSeconds(h), 0.0, 0.01);
    KAudio::advanceNullClock(1.1);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_STOPPED);

    // Looping keeps it going; a byte position moves it.
    EXPECT_EQ(KAudio::channelFlags(h, K_AUDIO_LOOP, 0xFFFFFFFF), K_AUDIO_LOOP);
    // The channel had run to its end. Moved to 0.9 seconds and continued for 0.3 more it reaches
    // 1.2, which wraps at the length of 1.0 to 0.2.
    EXPECT_TRUE(KAudio::setPosition(h, KAudio::secondsToBytes(h, 0.9), K_AUDIO_POSITION_BYTES));
    KAudio::play(h, false);
    KAudio::advanceNullClock(0.3);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_PLAYING);
    EXPECT_NEAR(positionSeconds(h), 0.2, 0.01);
    // Only the bits named in the third argument change, and the new set is returned: clearing the
    // loop bit, the one bit set above, leaves 0.
    EXPECT_EQ(KAudio::channelFlags(h, 0, K_AUDIO_LOOP), 0u);
    KAudio::stopChannel(h);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_STOPPED);
    EXPECT_NEAR(positionSeconds(h), 0.2, 0.01);  // stopping keeps the position
}

TEST_F(KAudioTest, MixFollowsFrequencyVolumeAndPan)
{
    const Bytes wav = testsupport::makeTone(ToneFormat::Wav, 441, 1.0, 44100);
    const KAudioHandle h = KAudio::createStreamFromMemory(wav.data(), wav.size(), 0);
    ASSERT_NE(h, 0u);
    KAudio::play(h, true);
    std::vector<float> plain;
    KAudio::advanceNullClock(0.5, &plain);
    // 441 Hz x 0.5 seconds = 220.5 crossings. A sine with a peak of 0.5 has an RMS level of 0.5 /
    // sqrt(2), about 0.354.
    EXPECT_NEAR(testsupport::risingZeroCrossings(plain, 0), 220, 2);
    EXPECT_NEAR(testsupport::rmsLevel(plain, 0), 0.5 / std::sqrt(2.0), 0.01);

    KAudio::play(h, true);
    // Twice the rate plays 0.5 seconds of sound in 0.25, so the count stays near 220 where the old
    // rate would give 110. Half the volume halves the left level; panning fully left takes nothing
    // more from it and leaves the right side silent.
    KAudio::setAttribute(h, K_AUDIO_FREQUENCY, 88200);
    KAudio::setAttribute(h, K_AUDIO_PAN, -1);
    KAudio::setAttribute(h, K_AUDIO_VOLUME, 0.5f);
    std::vector<float> doubled;
    KAudio::advanceNullClock(0.25, &doubled);
    EXPECT_NEAR(testsupport::risingZeroCrossings(doubled, 0), 220, 2);
    EXPECT_NEAR(testsupport::rmsLevel(doubled, 0), 0.25 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(testsupport::rmsLevel(doubled, 1), 0.0);

    // Attributes are clamped to what a channel can play.
    float v = 0;
    KAudio::setAttribute(h, K_AUDIO_FREQUENCY, 1e9f);
    KAudio::getAttribute(h, K_AUDIO_FREQUENCY, &v);
    EXPECT_EQ(v, 100000.0f);
    KAudio::setAttribute(h, K_AUDIO_VOLUME, 3);
    KAudio::getAttribute(h, K_AUDIO_VOLUME, &v);
    EXPECT_EQ(v, 1.0f);
    KAudio::setAttribute(h, K_AUDIO_PAN, -7);
    KAudio::getAttribute(h, K_AUDIO_PAN, &v);
    EXPECT_EQ(v, -1.0f);
}

TEST_F(KAudioTest, ModulesLoopByRepeatCountAndRestartAtOrderZero)
{
    const Bytes mod = testsupport::makeModule();
    EXPECT_LT(mod.size(), 50u * 1024);
    const KAudioHandle h = KAudio::loadModuleFromMemory(mod.data(), mod.size(), 0);
    ASSERT_NE(h, 0u);
    EXPECT_NEAR(KAudio::bytesToSeconds(h, KAudio::getLength(h)), 0.96, 0.05);
    KAudio::play(h, true);
    std::vector<float> mix;
    KAudio::advanceNullClock(0.5, &mix);
    EXPECT_GT(testsupport::rmsLevel(mix, 0), 0.01);  // the square wave sounds
    KAudio::advanceNullClock(1.0);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_STOPPED);

    // The full mask replaces all the flags at once. With looping on, the 3 seconds below run
    // through the length of about 0.96 three times without stopping.
    KAudio::channelFlags(h, K_AUDIO_LOOP | K_AUDIO_MODULE_RAMP | K_AUDIO_MODULE_STOP_ON_MOVE, 0xFFFFFFFF);
    EXPECT_TRUE(KAudio::setPosition(h, 0, K_AUDIO_POSITION_MODULE_ORDER));
    KAudio::play(h, false);
    KAudio::advanceNullClock(3.0);
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_PLAYING);
    EXPECT_TRUE(KAudio::setPosition(h, 0, K_AUDIO_POSITION_MODULE_ORDER));
    EXPECT_NEAR(positionSeconds(h), 0.0, 0.01);
}

// A file in memory that counts how often it is closed. The stream is given its address, so the
// object must live until the close has run; the tests see to that by freeing the channel or the
// device before the object leaves scope.
struct ProcsFile {
    Bytes bytes;
    std::size_t position = 0;
    int closes = 0;
    bool failSeek = false;
};

const KAudioFileProcs kProcs = {
    [](void* u) { ++static_cast<ProcsFile*>(u)->closes; },
    [](void* u) { return static_cast<std::uint64_t>(static_cast<ProcsFile*>(u)->bytes.size()); },
    [](void* buffer, std::uint32_t count, void* u) {
        auto* f = static_cast<ProcsFile*>(u);
        // Reads are cut short at the end: at position 90 of 100 a request for 64 gives 10 bytes,
        // and the next one 0. The subtraction needs position <= size, which the seek procedure
        // keeps by refusing larger offsets.
        const std::size_t n = std::min<std::size_t>(count, f->bytes.size() - f->position);
        std::copy_n(f->bytes.data() + f->position, n, static_cast<unsigned char*>(buffer));
        f->position += n;
        return static_cast<std::uint32_t>(n);
    },
    [](std::uint64_t offset, void* u) {
        auto* f = static_cast<ProcsFile*>(u);
        if (f->failSeek || offset > f->bytes.size())
            return false;
        f->position = offset;
        return true;
    },
};

TEST_F(KAudioTest, StreamsReadThroughFileProceduresAndCloseOnce)
{
    ProcsFile ogg{testsupport::makeTone(ToneFormat::Ogg, 441, 1.0)};
    const KAudioHandle h = KAudio::createStreamFromProcs(kProcs, &ogg, K_AUDIO_PRESCAN);
    ASSERT_NE(h, 0u);
    KAudio::play(h, true);
    KAudio::advanceNullClock(0.3);
    EXPECT_NEAR(positionSeconds(h), 0.3, 0.02);
    // The file belongs to the channel while that lives: still open after playing, closed by
    // freeing the channel, and the dead handle is then refused.
    EXPECT_EQ(ogg.closes, 0);
    EXPECT_TRUE(KAudio::freeChannel(h));
    EXPECT_EQ(ogg.closes, 1);
    EXPECT_FALSE(KAudio::freeChannel(h));

    ProcsFile garbage{testsupport::makeGarbageOgg()};
    EXPECT_EQ(KAudio::createStreamFromProcs(kProcs, &garbage, 0), 0u);
    // Creation takes over the file even when it fails, so a caller must not close it again.
    EXPECT_EQ(garbage.closes, 1);

    // A file still open when the device closes is closed with it.
    ProcsFile wav{testsupport::makeTone(ToneFormat::Wav, 441, 0.2)};
    ASSERT_NE(KAudio::createStreamFromProcs(kProcs, &wav, 0), 0u);
    KAudio::free();
    EXPECT_EQ(wav.closes, 1);
}

// Runs without the fixture because it needs the states before init and before start. With no
// device, opening a stream gives 0 and start and free return false.
TEST(KAudioDevice, InitStartStopFreeAndNoDevice)
{
    KAudio::selectOutput(KAudioOutputKind::Null);
    KAudio::setNullDeviceAvailable(false);
    EXPECT_FALSE(KAudio::init(44100));
    EXPECT_FALSE(KAudio::isInitialized());
    const Bytes wav = testsupport::makeTone(ToneFormat::Wav, 441, 0.1);
    EXPECT_EQ(KAudio::createStreamFromMemory(wav.data(), wav.size(), 0), 0u);
    EXPECT_FALSE(KAudio::start());
    EXPECT_FALSE(KAudio::free());

    KAudio::setNullDeviceAvailable(true);
    ASSERT_TRUE(KAudio::init(44100));
    EXPECT_FALSE(KAudio::init(44100));  // one device at a time
    const KAudioHandle h = KAudio::createStreamFromMemory(wav.data(), wav.size(), 0);
    KAudio::play(h, true);
    KAudio::advanceNullClock(0.05);  // not started: nothing moves
    EXPECT_EQ(KAudio::getPosition(h), 0u);
    EXPECT_TRUE(KAudio::start());
    KAudio::advanceNullClock(0.05);
    EXPECT_GT(KAudio::getPosition(h), 0u);
    EXPECT_TRUE(KAudio::stop());
    EXPECT_TRUE(KAudio::free());
    EXPECT_FALSE(KAudio::free());
    // Freeing the device ended the channel too; its old handle reads as stopped and cannot be
    // played.
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_STOPPED);
    EXPECT_FALSE(KAudio::play(h, true));
}

TEST_F(KAudioTest, LoaderThreadsCreateAndFreeWhileAnotherPlays)
{
    const Bytes wav = testsupport::makeTone(ToneFormat::Wav, 441, 0.2);
    const Bytes mod = testsupport::makeModule();
    std::atomic<bool> done{false};
    std::atomic<KAudioHandle> shared{0};
    std::vector<std::thread> loaders;
    // Each thread gets its own copy of t, since the counter moves on while the threads run. Thread
    // 0 loads modules, the other two WAV streams.
    for (int t = 0; t < 3; ++t)
        loaders.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const KAudioHandle h = t == 0 ? KAudio::loadModuleFromMemory(mod.data(), mod.size(), 0)
                                              : KAudio::createStreamFromMemory(wav.data(), wav.size(), 0);
                KAudio::setAttribute(h, K_AUDIO_VOLUME, 0.5f);
                // Published before it is freed, so the player may hold a handle that is live, just
                // going or already gone (or the initial 0). Its calls go unchecked because success
                // and refusal are both possible.
                shared.store(h);
                KAudio::freeChannel(h);
            }
        });
    std::thread player([&] {
        while (!done.load()) {
            const KAudioHandle h = shared.load();
            KAudio::play(h, true);
            KAudio::setAttribute(h, K_AUDIO_PAN, 0.5f);
            KAudio::advanceNullClock(0.01);
            KAudio::isActive(h);
        }
    });
    for (std::thread& t : loaders)
        t.join();
    // Set only after the loaders are joined, so the player is not told to stop before all 120
    // channels have come and gone.
    done = true;
    player.join();
    EXPECT_EQ(KAudio::channelCount(), 0);
}

}  // namespace

namespace {

testsupport::Bytes readSeed(const char* name)
{
    std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/fuzz/corpus/audio_load/" + name, std::ios::binary);
    // A seed that cannot be opened reads as empty bytes, which makes the checks below fail instead
    // of passing unnoticed.
    return testsupport::Bytes(std::istreambuf_iterator<char>(in), {});
}

// fuzz/audio/make_seeds.sh writes the seeds from these generators. Vorbis and
// MP3 files differ from run to run (a random stream serial, encoder padding),
// so those are compared by what they decode to.
TEST_F(KAudioTest, CommittedFuzzSeedsAgreeWithTheirGenerator)
{
    EXPECT_EQ(readSeed("tone.wav"), testsupport::makeTone(ToneFormat::Wav, 441, 0.05));
    EXPECT_EQ(readSeed("tune.mod"), testsupport::makeModule());
    EXPECT_EQ(readSeed("garbage.ogg"), testsupport::makeGarbageOgg());
    struct Case {
        const char* name;
        ToneFormat format;
    } cases[] = {{"tone.ogg", ToneFormat::Ogg}, {"tone.mp3", ToneFormat::Mp3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes seed = readSeed(c.name);
        // The duration must be the one the seed was made with: 0.2 seconds here, against 0.05 for
        // the WAV.
        const Bytes made = testsupport::makeTone(c.format, 441, 0.2);
        const KAudioHandle a = KAudio::createStreamFromMemory(seed.data(), seed.size(), 0);
        const KAudioHandle b = KAudio::createStreamFromMemory(made.data(), made.size(), 0);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        // Compares the decoded lengths only, not the samples.
        EXPECT_EQ(KAudio::getLength(a), KAudio::getLength(b));
    }
}

}  // namespace
