// The audio layer on OpenAL Soft. The test command sets ALSOFT_DRIVERS=null,
// so OpenAL's own silent device plays in real time and the feeder thread runs
// as it does on a sound card.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/KAudio.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/wait/StateWait.h"

namespace {

using testsupport::Bytes;
using testsupport::ToneFormat;

TEST(KAudioOpenAL, StreamsPlayToTheirEndOnTheFeederThread)
{
    KAudio::selectOutput(KAudioOutputKind::OpenAL);
    ASSERT_TRUE(KAudio::init(44100));
    ASSERT_TRUE(KAudio::start());
    const Bytes ogg = testsupport::makeTone(ToneFormat::Ogg, 441, 0.3);
    const Bytes mod = testsupport::makeModule();
    const KAudioHandle stream = KAudio::createStreamFromMemory(ogg.data(), ogg.size(), 0);
    const KAudioHandle module = KAudio::loadModuleFromMemory(mod.data(), mod.size(), K_AUDIO_LOOP);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(module, 0u);
    ASSERT_TRUE(KAudio::play(stream, true));
    ASSERT_TRUE(KAudio::play(module, true));
    EXPECT_TRUE(testsupport::PollUntil([&] { return KAudio::getPosition(stream) > 0; }));
    // Played from another thread while the feeder mixes.
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            KAudio::setAttribute(stream, K_AUDIO_PAN, (i % 3) - 1.0f);
    });
    other.join();
    EXPECT_TRUE(testsupport::PollUntil([&] { return KAudio::isActive(stream) == K_AUDIO_STOPPED; }));
    EXPECT_EQ(KAudio::isActive(module), K_AUDIO_PLAYING);  // looping
    KAudio::pause(module);
    const std::uint64_t at = KAudio::getPosition(module);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // to show that nothing moves
    EXPECT_EQ(KAudio::getPosition(module), at);
    EXPECT_TRUE(KAudio::stop());
    EXPECT_TRUE(KAudio::free());
    EXPECT_EQ(KAudio::channelCount(), 0);
}

}  // namespace
