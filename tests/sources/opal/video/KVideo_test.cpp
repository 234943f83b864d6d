#include "sources/opal/video/KVideo.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/sources/opal/video/VideoTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/video/DamagedFilms.h"
#include "tests/support/video/RecordingVideoSink.h"

using namespace videotest;

namespace {

class KVideoTest : public ::testing::Test {
protected:
    KVideoTest() { video.setClock(clock.Function()); }

    // Updates until the picture shows `frame`: its start time (colours
    // repeat every six frames) and its colour.
    ::testing::AssertionResult ShowsFrame(int frame, int width, int height)
    {
        const double time = frame * kFrameMs / 1000.0;
        const auto isShown = [&] { return std::abs(video.getShownFrameTime() - time) < 1e-6; };
        StepUntil([&] { video.update(); }, isShown);
        if (!isShown())
            return ::testing::AssertionFailure()
                   << "frame at " << video.getShownFrameTime() << " s is shown, not frame " << frame;
        return IsFlat(video.getGraphic(), width, height, FrameRgba(frame));
    }

    mockrender::MockRenderSystem render;
    ManualClock clock;
    KVideo video{&render};
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The numbers of the generator's line `NAME = ...`.
std::vector<double> GeneratorNumbers(const char* name)
{
    const std::string script = ReadAll(Fixture("make_videos.py"));
    const std::string start = "\n" + std::string(name) + " = ";
    const std::size_t at = script.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size();
    const std::string text = script.substr(from, script.find('\n', from) - from);
    // Every unsigned decimal number of the line, in order.
    std::vector<double> numbers;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t used = 0;
        numbers.push_back(std::stod(text.substr(i), &used));
        i += used;
    }
    return numbers;
}

TEST(VideoFixtures, ColoursMatchTheGenerator)
{
    const std::vector<double> numbers = GeneratorNumbers("COLOURS");
    ASSERT_EQ(numbers.size(), kColours.size() * 3);
    for (std::size_t k = 0; k < kColours.size(); ++k) {
        EXPECT_EQ(numbers[k * 3], kColours[k].y);
        EXPECT_EQ(numbers[k * 3 + 1], kColours[k].u);
        EXPECT_EQ(numbers[k * 3 + 2], kColours[k].v);
    }
}

TEST(VideoFixtures, GreysAndSoundMatchTheGenerator)
{
    EXPECT_EQ(GeneratorNumbers("GREYS"), std::vector<double>(kGreys.begin(), kGreys.end()));
    EXPECT_EQ(GeneratorNumbers("RATE"), std::vector<double>{kRate});
    EXPECT_EQ(GeneratorNumbers("SILENCE"), std::vector<double>{kSilence});
    EXPECT_EQ(GeneratorNumbers("TONE_HZ"), std::vector<double>(kToneHz.begin(), kToneHz.end()));
    EXPECT_EQ(GeneratorNumbers("TONE_LEVEL"), std::vector<double>(kToneLevel.begin(), kToneLevel.end()));
}

TEST_F(KVideoTest, FlatFramesAppearWithExactColoursWhenTheTimerReachesThem)
{
    for (const bool preload : {false, true}) {
        SCOPED_TRACE(preload ? "preloaded" : "read in chunks");
        clock.ms = 1000;
        ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), preload, nullptr, nullptr, false));
        EXPECT_EQ(video.getWidth(), 64.0f);
        EXPECT_EQ(video.getHeight(), 48.0f);
        EXPECT_FALSE(video.hasPicture());
        ASSERT_TRUE(ShowsFrame(0, 64, 48));
        EXPECT_TRUE(video.hasPicture());
        for (int frame = 1; frame < 6; ++frame) {
            // Just before its start the frame is not shown...
            clock.ms = 1000 + frame * kFrameMs - 1;
            for (int i = 0; i < 5; ++i)
                video.update();
            EXPECT_TRUE(IsFlat(video.getGraphic(), 64, 48, FrameRgba(frame - 1))) << "frame " << frame;
            // ...and it is once the timer passes it.
            clock.ms = 1000 + frame * kFrameMs;
            EXPECT_TRUE(ShowsFrame(frame, 64, 48)) << "frame " << frame;
            EXPECT_FALSE(video.isFinished());
        }
        EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.isFinished(); }));
        EXPECT_NEAR(video.getDecodedLength(), 0.6, 1e-9);
        video.close();
        EXPECT_EQ(video.getWidth(), 0.0f);
        EXPECT_EQ(video.getTime(), 0.0);
    }
}

// How this process's thread of that name is scheduled; a policy of -1 when
// no thread has the name.
struct Scheduling {
    int policy = -1;
    int nice = 0;
};
Scheduling SchedulingOfThread(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm = ReadAll((task.path() / "comm").string());
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (comm == name) {
            const int tid = std::stoi(task.path().filename().string());
            errno = 0;
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
            return {sched_getscheduler(tid), errno == 0 ? nice : -100};
        }
    }
    return {};
}

// The decode thread runs in the normal class at the highest nice value a
// thread may take: below everything else, yet never starved by a busy
// machine as it would be in the idle class. Closing ends it.
TEST_F(KVideoTest, TheDecodeThreadRunsAtTheLowestNormalPriorityUntilClosed)
{
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), false, nullptr, nullptr, false));
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return SchedulingOfThread("video decode").policy != -1; }));
    const Scheduling decode = SchedulingOfThread("video decode");
    EXPECT_EQ(decode.policy, SCHED_OTHER);
    EXPECT_EQ(decode.nice, 19);
    video.close();
    EXPECT_EQ(SchedulingOfThread("video decode").policy, -1);
}

TEST_F(KVideoTest, OddSizedPictureIsCutFromItsCodedFrame)
{
    testsupport::LogCapture log;
    ASSERT_TRUE(video.open(Fixture("odd.ogv").c_str(), false, nullptr, nullptr, false));
    EXPECT_TRUE(log.contains("frame content is 17x9 with offset (6,2)."));
    EXPECT_EQ(video.getWidth(), 17.0f);
    EXPECT_EQ(video.getHeight(), 9.0f);
    ASSERT_TRUE(ShowsFrame(0, 17, 9));
    clock.ms = kFrameMs;
    EXPECT_TRUE(ShowsFrame(1, 17, 9));
}

TEST_F(KVideoTest, BadFilesAreRefusedWithTheirReason)
{
    TempFolder folder("video");
    const std::string flat = ReadAll(Fixture("flat.ogv"));
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    const std::string copyAsAvi = write("flat.avi", flat);
    const std::string noExtension = write("flat", flat);
    const std::string cut64 = write("cut64.ogv", flat.substr(0, 64));
    const std::string cut1000 = write("cut1000.OGG", flat.substr(0, 1000));
    const std::string text = write("text.ogv", std::string(5000, 'x'));
    std::string noRate = flat;
    testsupport::PatchStreamHeader(noRate, testsupport::kTheoraMagic, testsupport::kTheoraFrameRate,
                                   std::string(8, '\0'));
    const std::string rate00 = write("rate00.ogv", noRate);
    testsupport::PatchStreamHeader(noRate, testsupport::kTheoraMagic, testsupport::kTheoraFrameRate,
                                   std::string("\0\0\0\x01\0\0\0\0", 8));
    const std::string rate10 = write("rate10.ogv", noRate);
    struct Case {
        std::string path;
        const char* line;  // expected in the log, or null for none at all
    } cases[] = {
        {copyAsAvi, nullptr},
        {noExtension, nullptr},
        {folder / "missing.ogv", nullptr},
        {cut64, "end of file while searching for codec headers, ERROR"},
        {cut1000, "end of file while searching for codec headers, ERROR"},
        {text, "end of file while searching for codec headers, ERROR"},
        {Fixture("oversize.ogv"), "frame size 4112x16 is not within 1x1 to 4096x4096, ERROR"},
        // The picture stream is not taken, and there is nothing else.
        {rate00, "Theora header refused (frame 64x48, frame rate 0/0): no picture, WARNING"},
        {rate10, "Theora header refused (frame 64x48, frame rate 1/0): no picture, WARNING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::LogCapture log;
        EXPECT_FALSE(video.open(c.path.c_str(), false, nullptr, nullptr, false));
        EXPECT_FALSE(video.open(c.path.c_str(), true, nullptr, nullptr, false));
        if (c.line) {
            EXPECT_EQ(log.count(c.line), 2) << log.text();
        } else {
            EXPECT_EQ(log.count("KVideo"), 0) << log.text();
        }
        EXPECT_EQ(video.getWidth(), 0.0f);
        video.update();
        EXPECT_FALSE(video.hasPicture());
    }
    // The same object still opens a good file afterwards.
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), false, nullptr, nullptr, false));
    EXPECT_TRUE(ShowsFrame(0, 64, 48));
}

// Without a sink the sound is never played, yet a bent sound header still
// means a damaged film: the log says so once, and the picture plays. A good
// sound header says nothing.
TEST_F(KVideoTest, ABentSoundHeaderIsLoggedWithoutASinkAndThePicturePlays)
{
    TempFolder folder("video");
    const std::string path = folder / "bent.ogv";
    std::ofstream(path, std::ios::binary) << testsupport::BentSoundFilm(ReadAll(Fixture("tone.ogv")));
    testsupport::LogCapture log;
    ASSERT_TRUE(video.open(path.c_str(), false, nullptr, nullptr, false));
    EXPECT_EQ(log.count("KVideo: " + path + ": " + testsupport::kBentSoundLine), 1) << log.text();
    clock.ms = kFrameMs;
    EXPECT_TRUE(ShowsFrame(1, 32, 16));
    video.close();
    clock.ms = 0;
    ASSERT_TRUE(video.open(Fixture("tone.ogv").c_str(), false, nullptr, nullptr, false));
    EXPECT_EQ(log.count("header refused"), 1) << log.text();
}

TEST_F(KVideoTest, LateFramesAreDroppedAndLowerPostProcessing)
{
    ASSERT_TRUE(video.open(Fixture("long.ogv").c_str(), false, nullptr, nullptr, false));
    const int startLevel = video.getPostProcessingLevel();
    EXPECT_GT(startLevel, 0);
    ASSERT_TRUE(ShowsFrame(0, 32, 16));
    // All eight buffers are filled (frame 0 shown, 1 to 7 waiting), so the
    // decoder waits for one to come back.
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.getDecodedLength() >= 0.8; }));
    // The logic thread falls behind in steps no longer than what was decoded
    // (a longer one would count as a stall); each step shows the next frame
    // and gives its buffer back. After each step the decoder has filled that
    // buffer with the first frame that ends at or after the time of the step:
    // 8 at 0.8 s (none late), 15 at 1.6 s (9 to 14 late), 20 at 2.05 s (16 to
    // 19 late), the decoded length then being that frame's end.
    const struct {
        uint32_t ms;
        double decodedTo;
    } steps[] = {{800u, 0.9}, {1600u, 1.6}, {20u * kFrameMs + 50u, 2.1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ms);
        clock.ms = step.ms;
        video.update();
        ASSERT_TRUE(testsupport::PollUntil([&] { return video.getDecodedLength() >= step.decodedTo - 1e-9; }));
    }
    EXPECT_EQ(video.getDecodedLength(), 2.1) << "no more than one buffer came back at each step";
    ASSERT_TRUE(ShowsFrame(20, 32, 16));
    const int dropped = video.getDroppedFrames();
    EXPECT_EQ(dropped, 10);
    EXPECT_EQ(video.getPostProcessingLevel(), std::max(0, startLevel - dropped));
    clock.ms = 21 * kFrameMs;
    EXPECT_TRUE(ShowsFrame(21, 32, 16));
    EXPECT_EQ(video.getDroppedFrames(), dropped);
}

TEST_F(KVideoTest, PauseFreezesTheClockAndResumeContinuesWithTheDueFrame)
{
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), true, nullptr, nullptr, false));
    ASSERT_TRUE(ShowsFrame(0, 64, 48));
    clock.ms = 50;
    video.pause();
    video.pause();
    clock.ms = 5050;
    for (int i = 0; i < 5; ++i)
        video.update();
    EXPECT_DOUBLE_EQ(video.getTime(), 0.05);
    EXPECT_TRUE(IsFlat(video.getGraphic(), 64, 48, FrameRgba(0)));
    video.resume();
    EXPECT_DOUBLE_EQ(video.getTime(), 0.05);
    clock.ms = 5099;
    for (int i = 0; i < 5; ++i)
        video.update();
    EXPECT_TRUE(IsFlat(video.getGraphic(), 64, 48, FrameRgba(0)));
    clock.ms = 5100;
    EXPECT_TRUE(ShowsFrame(1, 64, 48));
}

TEST_F(KVideoTest, LoopingRestartsTheClockByOnePassEachGeneration)
{
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), false, nullptr, nullptr, true));
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        for (int frame = 0; frame < 6; ++frame) {
            clock.ms = static_cast<uint32_t>((pass * 6 + frame) * kFrameMs + 10);
            ASSERT_TRUE(ShowsFrame(frame, 64, 48)) << "frame " << frame;
            // Every frame of every pass is shown once, and nothing else.
            EXPECT_EQ(Uploads(video.getGraphic()), pass * 6 + frame + 1) << "frame " << frame;
            // Playback time runs within one pass.
            EXPECT_NEAR(video.getTime(), frame * 0.1 + 0.01, 1e-9);
            EXPECT_FALSE(video.isFinished());
        }
    }
}

TEST_F(KVideoTest, StallLongerThanThePassAdvancesOnlyByTheRemainder)
{
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), false, nullptr, nullptr, true));
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.getDecodedLength() >= 0.6; }));
    clock.ms = 50;
    EXPECT_DOUBLE_EQ(video.getTime(), 0.05);
    clock.ms = 50 + 3 * 600 + 120;
    EXPECT_NEAR(video.getTime(), 0.17, 1e-9);
}

}  // namespace

namespace {

// Plays a damaged copy of a fixture through a few frames.
void PlayDamaged(KVideo& video, ManualClock& clock, const std::string& path, bool preload, RecordingVideoSink* sink)
{
    if (!video.open(path.c_str(), preload, nullptr, sink, true))
        return;
    for (int frame = 0; frame < 20 && !video.isFinished(); ++frame) {
        clock.ms += 40;
        video.update();
        if (sink)
            sink->Pull(4000);
    }
    video.close();
}

// Every few truncations and random byte changes of a picture-only file and
// of one with sound (played through a sink).
// A device whose pictures keep the last upload callback given to them, so
// that a test can call it as a render thread that replays an upload would:
// such a thread may have read the callback just before the video took it
// away.
class CallbackKeepingRender : public mockrender::MockRenderSystem {
public:
    struct Graphic : mockrender::MockGraphic {
        explicit Graphic(CallbackKeepingRender* owner) : MockGraphic(owner), keeper(owner) {}
        void setUploadCallback(KUploadCallback callback, void* user) override
        {
            if (callback) {
                keeper->callback = callback;
                keeper->user = user;
            }
            MockGraphic::setUploadCallback(callback, user);
        }
        CallbackKeepingRender* keeper;
    };
    KGraphic* createGraphic() override { return new Graphic(this); }
    std::atomic<KUploadCallback> callback{nullptr};
    std::atomic<void*> user{nullptr};
};

TEST(KVideoUploads, ACallbackFromARenderThreadDuringOrAfterCloseIsHarmless)
{
    CallbackKeepingRender render;
    ManualClock clock;
    auto video = std::make_unique<KVideo>(&render);
    video->setClock(clock.Function());
    ASSERT_TRUE(video->open(Fixture("long.ogv").c_str(), false, nullptr, nullptr, false));
    ASSERT_TRUE(StepUntil([&] { video->update(); }, [&] { return video->hasPicture(); }));
    const KUploadCallback callback = render.callback.load();
    void* const user = render.user.load();
    ASSERT_NE(callback, nullptr);
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::thread replay([&] {
        while (!stop.load()) {
            callback(user);
            ++calls;
        }
    });
    ASSERT_TRUE(StepUntil([] {}, [&] { return calls.load() > 100; }));
    video.reset();
    const int before = calls.load();
    EXPECT_TRUE(StepUntil([] {}, [&] { return calls.load() > before + 100; }));
    stop = true;
    replay.join();
}

TEST_F(KVideoTest, DamagedFilesNeverCrash)
{
    testsupport::LogCapture log;
    TempFolder folder("video");
    const std::string path = folder / "damaged.ogv";
    struct Case {
        const char* fixture;
        bool withSink;
        std::size_t step;
    } cases[] = {{"flat.ogv", false, 61}, {"tone.ogv", true, 211}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        RecordingVideoSink sink;
        RecordingVideoSink* given = c.withSink ? &sink : nullptr;
        const std::string good = ReadAll(Fixture(c.fixture));
        for (std::size_t size = 0; size < good.size(); size += c.step) {
            SCOPED_TRACE(size);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << good.substr(0, size);
            PlayDamaged(video, clock, path, size % 2 == 0, given);
        }
        uint32_t seed = 12345;
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            std::string bytes = good;
            for (int k = 0; k < 1 + round % 8; ++k) {
                seed = seed * 1664525u + 1013904223u;
                bytes[seed % bytes.size()] = static_cast<char>(seed >> 24);
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            PlayDamaged(video, clock, path, round % 2 == 0, given);
        }
        EXPECT_EQ(sink.Opens(), sink.Releases());
    }
}

}  // namespace

namespace {

// tone.ogv: sound buffers of four frames of sound (0.4 s), pulled in chunks
// of half a buffer.
constexpr int kToneBufferFrames = kRate * 4 / 10;
constexpr int kChunkBytes = kToneBufferFrames * kChannels;
constexpr int kToneFrames = kRate;  // one second

class KVideoSoundTest : public KVideoTest {
protected:
    // The video releases the sink when it closes: before the sink goes.
    ~KVideoSoundTest() override { video.close(); }

    // Waits (updating the video) until `bytes` of sound are decoded, then
    // pulls them.
    int PullDecoded(int bytes)
    {
        EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.getQueuedAudioBytes() >= bytes; }))
            << "queued " << video.getQueuedAudioBytes();
        return sink.Pull(bytes);
    }

    RecordingVideoSink sink;
};

// The samples of one channel from `first` to `last` seconds.
std::vector<int> Channel(const std::vector<int16_t>& samples, int channel, double first, double last)
{
    std::vector<int> out;
    for (auto i = static_cast<std::size_t>(first * kRate); i < static_cast<std::size_t>(last * kRate); ++i)
        out.push_back(samples.at(i * kChannels + static_cast<std::size_t>(channel)));
    return out;
}

double Rms(const std::vector<int>& samples)
{
    double sum = 0;
    for (const int s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

int SignChanges(const std::vector<int>& samples)
{
    int changes = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        changes += (samples[i - 1] < 0) != (samples[i] < 0);
    return changes;
}

// Checks one pass of tone.ogv's sound: exact silence, then each channel's
// tone at its level and pitch.
void ExpectTone(const std::vector<int16_t>& samples)
{
    ASSERT_GE(samples.size(), static_cast<std::size_t>(kToneFrames * kChannels));
    for (int channel = 0; channel < kChannels; ++channel) {
        SCOPED_TRACE(channel);
        // Away from the start of the tone (one long block), silence decodes
        // to exact zeros.
        const std::vector<int> quiet = Channel(samples, channel, 0.0, kSilence - 0.1);
        EXPECT_EQ(std::count(quiet.begin(), quiet.end(), 0), static_cast<long>(quiet.size()));
        const std::vector<int> tone = Channel(samples, channel, kSilence + 0.1, 0.95);
        EXPECT_NEAR(Rms(tone), kToneLevel[channel] * 32767 / std::sqrt(2.0), kToneLevel[channel] * 32767 * 0.1);
        const double expectedChanges = 2.0 * kToneHz[channel] * 0.35;
        EXPECT_NEAR(SignChanges(tone), expectedChanges, expectedChanges * 0.05);
    }
}

TEST_F(KVideoSoundTest, PlaysByThePositionOfTheSoundTheSinkPulls)
{
    clock.ms = 1000;
    ASSERT_TRUE(video.open(Fixture("tone.ogv").c_str(), false, nullptr, &sink, false));
    EXPECT_EQ(sink.Opens(), 1);
    const RecordingVideoSink::Format format = sink.GetFormat();
    EXPECT_EQ(format.channels, kChannels);
    EXPECT_EQ(format.bits, 16);
    EXPECT_EQ(format.rate, kRate);
    EXPECT_EQ(format.flags, 0);
    EXPECT_EQ(format.bufferBytes, kToneBufferFrames * kChannels * 2);
    // The sink starts once two buffers of sound are decoded.
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return !sink.Starts().empty(); }));
    EXPECT_EQ(sink.Starts(), std::vector<bool>{true});
    EXPECT_GE(video.getQueuedAudioBytes(), 2 * format.bufferBytes);
    // Until the first pull the clock stands at 0, however far the timer runs,
    // also when the decoder has already read all the sound and the file's
    // end (the sink's buffers hold more than the whole second).
    ASSERT_TRUE(
        StepUntil([&] { video.update(); }, [&] { return video.getQueuedAudioBytes() >= kToneFrames * kChannels * 2; }));
    ASSERT_TRUE(ShowsFrame(0, 32, 16));
    clock.ms = 9050;
    for (int i = 0; i < 5; ++i)
        video.update();
    EXPECT_EQ(video.getTime(), 0.0);
    EXPECT_TRUE(IsFlat(video.getGraphic(), 32, 16, FrameRgba(0)));
    // Each pull sets the time to the start of what it took, less the one
    // sink buffer of sound that plays before it; the timer runs on from
    // there.
    for (int chunk = 0; chunk < kToneFrames * kChannels * 2 / kChunkBytes; ++chunk) {
        SCOPED_TRACE(chunk);
        clock.ms += 1000;
        ASSERT_EQ(PullDecoded(kChunkBytes), kChunkBytes);
        const double heard = chunk * 0.2 - 0.4;
        EXPECT_NEAR(video.getTime(), heard, 1e-9);
        clock.ms += 150;
        EXPECT_NEAR(video.getTime(), heard + 0.15, 1e-9);
        if (heard >= 0) {
            EXPECT_TRUE(ShowsFrame(static_cast<int>(chunk * 2 - 4 + 1), 32, 16));
        }
    }
    EXPECT_EQ(video.getQueuedAudioBytes(), 0);
    ExpectTone(sink.Samples());
    EXPECT_EQ(sink.Samples().size(), static_cast<std::size_t>(kToneFrames * kChannels));
    // Once the sound has run out the timer carries the clock on to the end
    // (moved on only once the last frame is decoded: a frame decoded after
    // its time has passed is dropped as late, which a loaded machine would
    // otherwise cause).
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.getDecodedLength() >= 1.0 - 1e-9; }));
    clock.ms += 1000;
    EXPECT_TRUE(ShowsFrame(9, 32, 16));
    EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.isFinished(); }));
    // With nothing decoded a pull delivers silence.
    std::vector<int16_t> silence(7, 1);
    EXPECT_EQ(video.pullAudio(silence.data(), 14), 14);
    EXPECT_EQ(silence, std::vector<int16_t>(7, 0));
    EXPECT_EQ(video.pullAudio(silence.data(), 0), 0);
    video.close();
    EXPECT_EQ(sink.Releases(), 1);
    EXPECT_EQ(sink.Pull(4), 0);
}

}  // namespace

namespace {

// One page of an Ogg file.
struct OggPageAt {
    std::size_t start, headerLength, bodyLength;
    uint32_t serial;
};

std::vector<OggPageAt> OggPages(const std::string& file)
{
    std::vector<OggPageAt> pages;
    for (std::size_t at = 0; at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0;) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[at + i]); };
        const std::size_t segments = byte(26);
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += byte(27 + i);
        const uint32_t serial = byte(14) | byte(15) << 8 | byte(16) << 16 | static_cast<uint32_t>(byte(17)) << 24;
        pages.push_back({at, 27 + segments, body, serial});
        at += 27 + segments + body;
    }
    return pages;
}

// The n-th page (from 0) of the stream whose first packet starts with
// `magic`.
OggPageAt StreamPage(const std::string& file, const std::string& magic, int n)
{
    const std::vector<OggPageAt> pages = OggPages(file);
    uint32_t serial = 0;
    bool found = false;
    for (const OggPageAt& page : pages) {
        if (!found && file.compare(page.start + page.headerLength, magic.size(), magic) == 0) {
            serial = page.serial;
            found = true;
        }
        if (found && page.serial == serial && n-- == 0)
            return page;
    }
    ADD_FAILURE() << "no such page";
    return pages.front();
}

// Sets body bytes of a page and makes its checksum right again.
void PatchPage(std::string& file, const OggPageAt& page, std::size_t offset, const std::string& bytes)
{
    file.replace(page.start + page.headerLength + offset, bytes.size(), bytes);
    ogg_page patched;
    patched.header = reinterpret_cast<unsigned char*>(&file[page.start]);
    patched.header_len = static_cast<long>(page.headerLength);
    patched.body = patched.header + page.headerLength;
    patched.body_len = static_cast<long>(page.bodyLength);
    ogg_page_checksum_set(&patched);
}

TEST_F(KVideoSoundTest, DamagedSoundHeadersAreRefusedOrTheSoundIgnored)
{
    TempFolder folder("video");
    const std::string tone = ReadAll(Fixture("tone.ogv"));
    const std::string vorbis = std::string("\x01", 1) + "vorbis";
    const std::string theora = std::string("\x80", 1) + "theora";
    struct Case {
        const char* name;
        std::string magic;  // of the stream to damage
        int page;
        std::size_t offset;
        std::string bytes;
        // The error, or when the video plays by the timer without its sound,
        // the warning that says why.
        const char* line;
        bool opens;
    } cases[] = {
        // The identification header decides whether the stream is sound at
        // all: one with no channels or no rate is not taken.
        {"no channels", vorbis, 0, 11, std::string(1, '\0'),
         "KVideo: %s: Vorbis header refused (0 channels, rate 22050): no sound, WARNING", true},
        {"rate 0", vorbis, 0, 12, std::string(4, '\0'),
         "KVideo: %s: Vorbis header refused (2 channels, rate 0): no sound, WARNING", true},
        {"no channels, rate 0", vorbis, 0, 11, std::string(5, '\0'),
         "KVideo: %s: Vorbis header refused (0 channels, rate 0): no sound, WARNING", true},
        {"sound comment", vorbis, 1, 1, "x", "KVideo: %s: error parsing Vorbis stream headers; corrupt stream?", false},
        {"video comment", theora, 1, 1, "x", "KVideo: %s: error parsing Theora stream headers; corrupt stream?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = tone;
        PatchPage(bytes, StreamPage(bytes, c.magic, c.page), c.offset, c.bytes);
        const std::string path = folder / "damaged.ogv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        testsupport::LogCapture log;
        RecordingVideoSink damagedSink;
        clock.ms = 0;
        const bool opened = video.open(path.c_str(), false, nullptr, &damagedSink, false);
        EXPECT_EQ(damagedSink.Opens(), 0);
        char expected[512];
        std::snprintf(expected, sizeof(expected), c.line, path.c_str());
        EXPECT_EQ(log.count(expected), 1) << log.text();
        ASSERT_EQ(opened, c.opens);
        if (opened) {
            clock.ms = kFrameMs;
            EXPECT_TRUE(ShowsFrame(1, 32, 16));
        }
        video.close();
        EXPECT_EQ(damagedSink.Releases(), 0);
    }
}

// The sound buffer holds about four frames of sound, but at least
// kMinPcmSamples and at most kMaxPcmSamples samples; a rate that the sink's
// int cannot carry is refused.
TEST_F(KVideoSoundTest, SoundBufferSizeIsBoundedAndAnUntellableRateRefused)
{
    TempFolder folder("video");
    const std::string tone = ReadAll(Fixture("tone.ogv"));
    struct Case {
        const char* name;
        std::string rate;  // little-endian, in the identification header
        int bufferBytes;   // 0: refused
    } cases[] = {
        {"one sample frame per second", std::string("\x01\0\0\0", 4), KVideo::kMinPcmSamples * 2},
        {"the largest int", "\xff\xff\xff\x7f", KVideo::kMaxPcmSamples * 2},
        {"above the largest int", std::string("\0\0\0\x80", 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = tone;
        PatchPage(bytes, StreamPage(bytes, std::string("\x01", 1) + "vorbis", 0), 12, c.rate);
        const std::string path = folder / "rate.ogv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        testsupport::LogCapture log;
        RecordingVideoSink rateSink;
        const bool opened = video.open(path.c_str(), false, nullptr, &rateSink, false);
        EXPECT_EQ(opened, c.bufferBytes != 0);
        if (opened) {
            EXPECT_EQ(rateSink.GetFormat().bufferBytes, c.bufferBytes);
            EXPECT_EQ(rateSink.GetFormat().rate, static_cast<int>(static_cast<unsigned char>(c.rate[0]) |
                                                                  static_cast<unsigned char>(c.rate[1]) << 8 |
                                                                  static_cast<unsigned char>(c.rate[2]) << 16 |
                                                                  static_cast<unsigned char>(c.rate[3]) << 24));
        } else {
            EXPECT_EQ(log.count("KVideo: " + path + ": error parsing Vorbis stream headers; corrupt stream?"), 1)
                << log.text();
        }
        video.close();
        EXPECT_EQ(rateSink.Releases(), opened ? 1 : 0);
    }
}

// A file whose only stream is sound plays it through the sink and finishes
// once all of it was pulled; so does a video whose picture stream has no
// frame rate, which the decoder does not take as video.
TEST_F(KVideoSoundTest, SoundOnlyFilesPlayThroughTheSinkAndFinish)
{
    TempFolder folder("video");
    std::string noRate = ReadAll(Fixture("tone.ogv"));
    PatchPage(noRate, StreamPage(noRate, std::string("\x80", 1) + "theora", 0), 22, std::string(4, '\0'));
    const std::string noRatePath = folder / "rate0.ogv";
    std::ofstream(noRatePath, std::ios::binary) << noRate;
    struct Case {
        std::string path;
        int frames;  // of sound
    } cases[] = {{Fixture("short.ogg"), kRate * 3 / 10}, {noRatePath, kToneFrames}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::LogCapture log;
        RecordingVideoSink soundSink;
        ASSERT_TRUE(video.open(c.path.c_str(), false, nullptr, &soundSink, false));
        EXPECT_TRUE(log.contains("KVideo: " + c.path + ": no video stream found, WARNING"));
        EXPECT_EQ(video.getWidth(), 0.0f);
        EXPECT_EQ(soundSink.GetFormat().bufferBytes, KVideo::kSoundOnlyPcmSamples * 2);
        // short.ogg has less than one buffer of sound: the sink starts once
        // all of it is decoded.
        ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return !soundSink.Starts().empty(); }));
        const int bytes = c.frames * kChannels * 2;
        ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.getQueuedAudioBytes() == bytes; }));
        video.update();
        EXPECT_FALSE(video.isFinished());
        EXPECT_EQ(soundSink.Pull(bytes), bytes);
        if (c.frames == kToneFrames)
            ExpectTone(soundSink.Samples());
        EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.isFinished(); }));
        EXPECT_FALSE(video.hasPicture());
        video.close();
        EXPECT_EQ(soundSink.Releases(), 1);
    }
    // Without a sink such a file holds nothing to play.
    testsupport::LogCapture log;
    EXPECT_FALSE(video.open(Fixture("short.ogg").c_str(), false, nullptr, nullptr, false));
    EXPECT_TRUE(log.contains("no video stream found, WARNING"));
}

// blip.ogv has 3 s of pictures and 0.2 s of sound, less than one sound
// buffer: the sink starts as soon as that sound is decoded, not when the
// pictures run out.
TEST_F(KVideoSoundTest, SoundShorterThanTwoBuffersStartsTheSinkOnceItIsAllDecoded)
{
    ASSERT_TRUE(video.open(Fixture("blip.ogv").c_str(), false, nullptr, &sink, false));
    const int bytes = kRate / 5 * kChannels * 2;
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.getQueuedAudioBytes() == bytes; }));
    video.update();
    EXPECT_EQ(sink.Starts(), std::vector<bool>{true});
    EXPECT_FALSE(video.isFinished());
    EXPECT_EQ(sink.Pull(bytes), bytes);
}

TEST_F(KVideoSoundTest, PauseAndResumeHoldTheSinkAndTheNextPullSetsTheClock)
{
    ASSERT_TRUE(video.open(Fixture("tone.ogv").c_str(), false, nullptr, &sink, false));
    ASSERT_TRUE(StepUntil([&] { video.update(); }, [&] { return !sink.Starts().empty(); }));
    for (int chunk = 0; chunk < 3; ++chunk)
        ASSERT_EQ(PullDecoded(kChunkBytes), kChunkBytes);
    clock.ms = 40;
    EXPECT_NEAR(video.getTime(), 0.04, 1e-9);
    video.pause();
    video.pause();
    EXPECT_EQ(sink.Pauses(), std::vector<bool>{true});
    clock.ms = 5040;
    video.update();
    EXPECT_NEAR(video.getTime(), 0.04, 1e-9);
    video.resume();
    video.resume();
    EXPECT_EQ(sink.Pauses(), (std::vector<bool>{true, false}));
    // The sound may have moved on while paused: the time waits for it.
    EXPECT_EQ(video.getTime(), 0.0);
    ASSERT_EQ(PullDecoded(kChunkBytes), kChunkBytes);
    EXPECT_NEAR(video.getTime(), 0.2, 1e-9);
    EXPECT_EQ(sink.Starts(), std::vector<bool>{true});
}

// Once all the sound has been pulled no pull will set the clock again: after
// a resume the timer carries it on to the end.
TEST_F(KVideoSoundTest, ResumingAfterTheSoundHasEndedLetsTheTimerRunOn)
{
    ASSERT_TRUE(video.open(Fixture("tone.ogv").c_str(), false, nullptr, &sink, false));
    for (int chunk = 0; chunk < kToneFrames * kChannels * 2 / kChunkBytes; ++chunk)
        ASSERT_EQ(PullDecoded(kChunkBytes), kChunkBytes);
    clock.ms = 300;
    const double before = video.getTime();
    EXPECT_NEAR(before, 0.4 + 0.3, 1e-9);
    video.pause();
    clock.ms += 5000;
    video.resume();
    EXPECT_NEAR(video.getTime(), before, 1e-9);
    clock.ms += 300;
    EXPECT_TRUE(ShowsFrame(9, 32, 16));
    EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.isFinished(); }));
}

// Without a sink the sound stream is never decoded (nothing asks for it) and
// the video plays by the timer; a sink given for a file without sound is
// never used.
TEST_F(KVideoSoundTest, WithoutASinkOrWithoutSoundTheTimerRuns)
{
    struct Case {
        const char* fixture;
        bool withSink;
        int width, height, frames;
    } cases[] = {{"tone.ogv", false, 32, 16, 10}, {"flat.ogv", true, 64, 48, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        RecordingVideoSink unused;
        clock.ms = 0;
        ASSERT_TRUE(video.open(Fixture(c.fixture).c_str(), false, nullptr, c.withSink ? &unused : nullptr, false));
        for (int frame = 0; frame < c.frames; ++frame) {
            clock.ms = static_cast<uint32_t>(frame * kFrameMs);
            EXPECT_NEAR(video.getTime(), frame * 0.1, 1e-9);
            ASSERT_TRUE(ShowsFrame(frame, c.width, c.height)) << "frame " << frame;
        }
        EXPECT_EQ(video.getQueuedAudioBytes(), 0);
        EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.isFinished(); }));
        video.close();
        EXPECT_EQ(unused.Opens() + unused.Releases() + unused.Pulls(), 0);
        EXPECT_TRUE(unused.Starts().empty());
    }
}

// Each pass of a looping video decodes its sound afresh: the same samples
// every time, and the clock follows the sound of the current pass.
TEST_F(KVideoSoundTest, LoopingRestartsTheSound)
{
    ASSERT_TRUE(video.open(Fixture("tone.ogv").c_str(), true, nullptr, &sink, true));
    const int chunksPerPass = kToneFrames * kChannels * 2 / kChunkBytes;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        for (int chunk = 0; chunk < chunksPerPass; ++chunk) {
            // Sound of the next pass is decoded while this one plays; the
            // clock follows it once the pictures have started the pass too.
            clock.ms += 200;
            for (int i = 0; i < 3; ++i)
                video.update();
            ASSERT_EQ(PullDecoded(kChunkBytes), kChunkBytes) << "chunk " << chunk;
            const double heard = chunk * 0.2 - 0.4;
            if (heard > 0) {
                EXPECT_NEAR(video.getTime(), heard, 1e-9) << "chunk " << chunk;
                clock.ms += 50;
                EXPECT_TRUE(ShowsFrame(chunk * 2 - 4 + 0, 32, 16)) << "chunk " << chunk;
            }
        }
    }
    const std::vector<int16_t> samples = sink.Samples();
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(3 * kToneFrames * kChannels));
    ExpectTone(samples);
    const auto pass = static_cast<std::ptrdiff_t>(kToneFrames * kChannels);
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + pass, samples.begin() + pass));
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + pass, samples.begin() + 2 * pass));
}

// A sink that pulls from a thread of its own, as a real output does, while
// the logic thread updates, pauses and resumes: the video plays to its end.
TEST_F(KVideoSoundTest, ASinkPullingFromItsOwnThreadPlaysTheVideoToTheEnd)
{
    RecordingVideoSink threaded(true);
    for (const bool preload : {false, true}) {
        SCOPED_TRACE(preload);
        ASSERT_TRUE(video.open(Fixture("tone.ogv").c_str(), preload, nullptr, &threaded, false));
        int step = 0;
        EXPECT_TRUE(StepUntil(
            [&] {
                // The timer moves on only while the decoder is ahead of it
                // (or done), so that no frame is late on a loaded machine.
                const double decoded = video.getDecodedLength();
                if (decoded >= 1.0 - 1e-9 || decoded > video.getTime() + 0.3)
                    clock.ms += 5;
                if (++step % 40 == 0)
                    video.pause();
                video.update();
                (void)video.getTime();
                if (step % 40 == 5)
                    video.resume();
            },
            [&] { return video.isFinished(); }));
        EXPECT_TRUE(IsFlat(video.getGraphic(), 32, 16, FrameRgba(9)));
        video.close();
    }
    EXPECT_EQ(threaded.Releases(), 2);
    EXPECT_GE(threaded.Samples().size(), static_cast<std::size_t>(2 * kToneFrames * kChannels));
}

TEST(KVideoAlpha, TableStretchesStudioRangeLumaToFullAlpha)
{
    uint32_t table[256];
    KVideo::buildAlphaTable(table);
    struct Case {
        int luma;
        uint32_t alpha;
    } cases[] = {{0, 0}, {16, 0}, {17, 0}, {128, 109}, {235, 233}, {255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.luma);
        EXPECT_EQ(table[c.luma], c.alpha << 24);
    }
    for (int i = 1; i < 256; ++i) {
        EXPECT_EQ(table[i] & 0x00FFFFFFu, 0u) << i;
        EXPECT_GE(table[i], table[i - 1]) << i;
    }
}

class KVideoCompanionTest : public KVideoTest {
protected:
    KVideoCompanionTest() { companion.setClock(clock.Function()); }
    ~KVideoCompanionTest() override { video.close(); }

    // Frame k of flat.ogv with the alpha of frame k of alpha.ogv.
    static uint32_t Merged(int frame)
    {
        uint32_t table[256];
        KVideo::buildAlphaTable(table);
        const int luma = std::clamp(kGreys[static_cast<std::size_t>(frame) % kGreys.size()], 16, 235);
        return (FrameRgba(frame) & 0x00FFFFFFu) | table[luma];
    }

    ::testing::AssertionResult ShowsMerged(int frame)
    {
        const auto shows = [&] { return IsFlat(video.getGraphic(), 64, 48, Merged(frame)); };
        StepUntil([&] { video.update(); }, [&] { return static_cast<bool>(shows()); });
        return shows();
    }

    KVideo companion{&render};
};

TEST_F(KVideoCompanionTest, TheCompanionsLumaBecomesTheAlphaOfEachFrame)
{
    ASSERT_TRUE(companion.open(Fixture("alpha.ogv").c_str(), false, nullptr, nullptr, false));
    // Frames the companion decodes before it is attached are colour
    // pictures: attaching starts it again.
    ASSERT_TRUE(StepUntil([] {}, [&] { return companion.getDecodedLength() >= 0.6; }));
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), true, &companion, nullptr, false));
    uint32_t paused = 0;
    for (int frame = 0; frame < 6; ++frame) {
        clock.ms = static_cast<uint32_t>(frame * kFrameMs) + paused;
        ASSERT_TRUE(ShowsMerged(frame)) << "frame " << frame;
        if (frame == 2) {
            // Pausing holds the companion's clock too.
            clock.ms += 10;
            video.pause();
            paused = 5000;
            clock.ms += paused;
            EXPECT_NEAR(companion.getTime(), 0.21, 1e-9);
            video.resume();
            EXPECT_NEAR(companion.getTime(), 0.21, 1e-9);
        }
    }
    EXPECT_TRUE(StepUntil([&] { video.update(); }, [&] { return video.isFinished(); }));
    EXPECT_EQ(Uploads(companion.getGraphic()), 0);
}

TEST_F(KVideoCompanionTest, TheCompanionLoopsWithTheVideo)
{
    ASSERT_TRUE(companion.open(Fixture("alpha.ogv").c_str(), true, nullptr, nullptr, false));
    ASSERT_TRUE(video.open(Fixture("flat.ogv").c_str(), false, &companion, nullptr, true));
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        for (int frame = 0; frame < 6; ++frame) {
            clock.ms = static_cast<uint32_t>((pass * 6 + frame) * kFrameMs + 10);
            ASSERT_TRUE(ShowsMerged(frame)) << "frame " << frame;
            EXPECT_EQ(Uploads(video.getGraphic()), pass * 6 + frame + 1) << "frame " << frame;
        }
    }
}

TEST_F(KVideoCompanionTest, ACompanionThatDoesNotFitIsRefused)
{
    ASSERT_TRUE(companion.open(Fixture("odd.ogv").c_str(), false, nullptr, nullptr, false));
    KVideo closed(&render);
    struct Case {
        KVideo* companion;
        std::string line;
    } cases[] = {
        {&companion, "KVideo: " + Fixture("flat.ogv") + ": alpha companion is 17x9, not 64x48, ERROR"},
        {&closed, "KVideo: " + Fixture("flat.ogv") + ": alpha companion is not an open video, ERROR"},
        {&video, "KVideo: " + Fixture("flat.ogv") + ": alpha companion is not an open video, ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::LogCapture log;
        EXPECT_FALSE(video.open(Fixture("flat.ogv").c_str(), false, c.companion, nullptr, false));
        EXPECT_EQ(log.count(c.line), 1) << log.text();
        EXPECT_EQ(video.getWidth(), 0.0f);
    }
    // The refused companion still plays as itself.
    EXPECT_TRUE(StepUntil([&] { companion.update(); },
                          [&] { return static_cast<bool>(IsFlat(companion.getGraphic(), 17, 9, FrameRgba(0))); }));
}

}  // namespace
