// What the listener hears: OpenAL Soft's wave-file writer records the device
// output, and the recording shows the mix. A program of its own, since OpenAL
// reads its driver choice once per process.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/KAudio.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/wait/StateWait.h"

namespace {

using testsupport::Bytes;
using testsupport::ToneFormat;

std::vector<float> readStereo(const std::string& path, int* rate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file || info.channels != 2)
        return {};
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    frames.resize(static_cast<std::size_t>(sf_readf_float(file, frames.data(), info.frames)) * 2);
    sf_close(file);
    *rate = info.samplerate;
    return frames;
}

// The audible frames: those from the first to the last whose left sample is
// not silent, less every silent run longer than a few frames. A loaded
// machine may starve the output's queue, which then plays silence until the
// feeder catches up; the sound itself is mixed whole and in order all the
// same, so its pitch and length are measured without those gaps. (A tone
// passes through zero for a frame or two, which stays.)
std::vector<float> audiblePart(const std::vector<float>& stereo)
{
    constexpr std::size_t kLongestSilentRun = 32;
    std::vector<float> audible;
    std::size_t silentFrom = 0;  // the first frame of the current silent run
    bool started = false;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        if (std::abs(stereo[i]) <= 0.01f)
            continue;
        const std::size_t silent = (i - silentFrom) / 2;
        if (started && silent <= kLongestSilentRun)
            audible.insert(audible.end(), stereo.begin() + silentFrom, stereo.begin() + i);
        audible.insert(audible.end(), stereo.begin() + i, stereo.begin() + i + 2);
        silentFrom = i + 2;
        started = true;
    }
    return audible;
}

// The frames written after the last audible one; 0 while nothing audible is
// written.
std::size_t silenceAfterTheSound(const std::vector<float>& stereo)
{
    for (std::size_t i = stereo.size(); i >= 2; i -= 2)
        if (std::abs(stereo[i - 2]) > 0.01f)
            return (stereo.size() - i) / 2;
    return 0;
}

TEST(KAudioWave, PitchUpAnOctaveDoublesTheFrequencyAndPanLeftSilencesTheRight)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("veltra-wave-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string output = (dir / "out.wav").string();
    const std::string config = (dir / "alsoft.conf").string();
    std::ofstream(config) << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n[wave]\nfile = "
                          << output << "\n";
    ::setenv("ALSOFT_CONF", config.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);

    KAudio::selectOutput(KAudioOutputKind::OpenAL);
    ASSERT_TRUE(KAudio::init(44100));
    ASSERT_TRUE(KAudio::start());
    const Bytes wav = testsupport::makeTone(ToneFormat::Wav, 441, 1.0, 44100);
    const KAudioHandle h = KAudio::createStreamFromMemory(wav.data(), wav.size(), 0);
    ASSERT_NE(h, 0u);
    float rate = 0;
    KAudio::getAttribute(h, K_AUDIO_FREQUENCY, &rate);
    KAudio::setAttribute(h, K_AUDIO_FREQUENCY, rate * 2);  // +12 semitones
    KAudio::setAttribute(h, K_AUDIO_PAN, -1);
    KAudio::play(h, true);
    EXPECT_TRUE(testsupport::PollUntil([&] { return KAudio::isActive(h) != K_AUDIO_PLAYING; }));
    EXPECT_EQ(KAudio::isActive(h), K_AUDIO_STOPPED);
    // The output still plays the buffers it had queued: the file holds the
    // whole sound once a twentieth of a second of silence follows it there.
    const bool played = testsupport::PollUntil([&] {
        int rate = 0;
        const std::vector<float> sofar = readStereo(output, &rate);
        return rate > 0 && silenceAfterTheSound(sofar) >= static_cast<std::size_t>(rate / 20);
    });
    EXPECT_TRUE(played) << "the queued buffers never reached the file";
    ASSERT_TRUE(KAudio::free());

    int outputRate = 0;
    const std::vector<float> recorded = readStereo(output, &outputRate);
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(recorded.empty());
    const std::vector<float> tone = audiblePart(recorded);
    const double seconds = tone.size() / 2.0 / outputRate;
    EXPECT_NEAR(seconds, 0.5, 0.05);  // a one-second sound at twice its rate
    EXPECT_NEAR(testsupport::risingZeroCrossings(tone, 0) / seconds, 882.0, 882.0 * 0.03);
    EXPECT_GT(testsupport::rmsLevel(tone, 0), 0.3);
    EXPECT_LT(testsupport::rmsLevel(tone, 1), 0.001);
}

}  // namespace
