// The sound manager on the null device against libsndfile alone, on the same
// one-second Ogg Vorbis tone:
// - getting an instance and playing it up to its first mixed block, against
//   opening the bytes with libsndfile and decoding that block (goal <= 1.2);
// - mixing one second with 32 instances playing, against decoding 32 seconds
//   (the decoding no mixer can avoid);
// - heap allocations on the calling thread per PlaySample, and per game
//   PlaySoundById (throttle) and PlaySoundEx (pitch and pan), once warm
//   (goal 0).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/files/KResource.h"
#include "platform/audio/KAudio.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/opal/TestSoundHost.h"

// Counts malloc calls made by a thread while its counting flag is set.
extern "C" void* __libc_malloc(std::size_t);
// The allocator's own entry points in glibc. The replacements below forward to these, because
// calling malloc from inside its own replacement would recurse without end.
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
namespace {
// Both are per thread, so allocations made by another thread while a benchmark counts do not reach
// its total, and no atomic is needed.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace
// Defined in the program itself, this takes precedence over the library's malloc for the whole
// process, so operator new is counted too where it is built on malloc. free needs no counterpart,
// since the memory still comes from glibc's heap.
extern "C" void* malloc(std::size_t n)
{
    if (t_counting)
        ++t_allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    return __libc_calloc(n, size);
}
// A call counts as one allocation even when the block is resized in place.
extern "C" void* realloc(void* p, std::size_t n)
{
    if (t_counting)
        ++t_allocations;
    return __libc_realloc(p, n);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// In frames, not bytes or samples: at 44100 Hz it lasts 1024 / 44100 s, about 23.2 ms.
constexpr int kBlock = 1024;

// Keeps the tone both as a file for the sound manager and as bytes for libsndfile, so the two
// sides decode identical data.
struct Setup {
    fs::path folder = fs::temp_directory_path() / ("veltra_bench_sound_" + std::to_string(getpid()));
    testsupport::Bytes ogg = testsupport::makeTone(testsupport::ToneFormat::Ogg, 441, 1.0, 44100);
    testsupport::TestSoundHost host;
    std::unique_ptr<Opal::SoundManager_Audio> sounds;
    int id = -1;

    // The order matters: the tone is on disk and the game folder is set before AutoLoad looks it
    // up by name, and the null output is selected before the manager is constructed.
    Setup()
    {
        fs::create_directories(folder);
        testsupport::writeBytes((folder / "tone.ogg").string(), ogg);
        KResource::initialize();
        KPathRules::setGameFolder(folder.c_str());
        KAudio::selectOutput(KAudioOutputKind::Null);
        Opal::SetSoundHost(&host);
        sounds = std::make_unique<Opal::SoundManager_Audio>();
        id = sounds->AutoLoad("tone", 1.0f);
        host.soundManager = sounds.get();
    }
    ~Setup()
    {
        // The manager goes before the folder its sound was loaded from is deleted.
        sounds.reset();
        // With an error code, a failed removal is ignored instead of throwing out of a destructor.
        std::error_code e;
        fs::remove_all(folder, e);
    }
};

// Built on the first call and shared by every benchmark here, so the sound is loaded once; it is
// destroyed at program exit.
Setup& setup()
{
    static Setup s;
    return s;
}

// Borrows the bytes, which must outlive the reader.
struct MemoryReader {
    const testsupport::Bytes* bytes;
    sf_count_t position = 0;
};

// libsndfile alone: opens the bytes in memory and decodes `frames` frames.
sf_count_t decodeWithSndfile(const testsupport::Bytes& bytes, sf_count_t frames)
{
    // Filled by position, so the lambdas must stay in libsndfile's order: length, seek, read,
    // write, tell. They capture nothing, which lets them convert to C function pointers; their
    // state arrives through the user pointer.
    SF_VIRTUAL_IO io = {
        [](void* u) { return static_cast<sf_count_t>(static_cast<MemoryReader*>(u)->bytes->size()); },
        [](sf_count_t offset, int whence, void* u) {
            auto* r = static_cast<MemoryReader*>(u);
            r->position = whence == SEEK_SET   ? offset
                          : whence == SEEK_CUR ? r->position + offset
                                               : static_cast<sf_count_t>(r->bytes->size()) + offset;
            return r->position;
        },
        [](void* out, sf_count_t count, void* u) {
            auto* r = static_cast<MemoryReader*>(u);
            // Clamps to what is left: with 1000 bytes, position 900 and count 200, it reads 100. A
            // position past the end gives a negative remainder, which becomes 0 and reads as end
            // of data.
            const sf_count_t n =
                std::max<sf_count_t>(0, std::min(count, static_cast<sf_count_t>(r->bytes->size()) - r->position));
            std::memcpy(out, r->bytes->data() + r->position, static_cast<std::size_t>(n));
            r->position += n;
            return n;
        },
        [](const void*, sf_count_t, void*) { return sf_count_t(0); },
        [](void* u) { return static_cast<MemoryReader*>(u)->position; },
    };
    MemoryReader reader{&bytes};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file)
        return 0;
    // Sized after opening, because only then is the channel count known; the frames are
    // interleaved.
    std::vector<float> out(static_cast<std::size_t>(kBlock) * info.channels);
    sf_count_t total = 0;
    while (total < frames) {
        // The last read is cut to the remainder: 44100 frames take 43 full blocks (44032) and then
        // 68.
        const sf_count_t n = sf_readf_float(file, out.data(), std::min<sf_count_t>(kBlock, frames - total));
        // Data shorter than the request ends the loop, and the smaller total is returned.
        if (n <= 0)
            break;
        total += n;
    }
    sf_close(file);
    return total;
}

void BM_PlayOggInstance_vs_sndfile(benchmark::State& state)
{
    Setup& s = setup();
    // The braces zero the sums; a default-initialised duration would hold an indeterminate value.
    Clock::duration ours{}, reference{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Opal::SoundInstance* instance = s.sounds->GetSoundInstance(s.id);
        instance->PlayOnce();
        // The null device's clock moves only as far as asked, here by one block's duration, so the
        // timed span includes mixing it.
        KAudio::advanceNullClock(static_cast<double>(kBlock) / 44100);
        const auto t1 = Clock::now();
        // One frame more than a block, so the decoding loop reads twice: 1024 frames, then 1.
        benchmark::DoNotOptimize(decodeWithSndfile(s.ogg, kBlock + 1));
        const auto t2 = Clock::now();
        // Released after the last time stamp, so its cost enters neither sum, though it does count
        // in the benchmark's own reported time.
        instance->Release();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    // A ratio of the summed times, so one very short iteration cannot dominate it as it could a
    // mean of ratios.
    state.counters["ours/sndfile"] = static_cast<double>(ours.count()) / static_cast<double>(reference.count());
}
BENCHMARK(BM_PlayOggInstance_vs_sndfile)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Mix32InstancesOneSecond_vs_sndfile(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<Opal::SoundInstance*> playing;
    for (int i = 0; i < 32; ++i) {
        Opal::SoundInstance* instance = s.sounds->GetSoundInstance(s.id);
        // The tone lasts one second and the clock advances one second per iteration, so without
        // looping the instances would run out before the later iterations.
        instance->SetLooping(true);
        // Pitches 0 to 4 in turn: of the 32 instances, 0 and 1 get seven each, the others six.
        instance->SetPitch(static_cast<float>(i % 5));
        instance->PlayOnce();
        playing.push_back(instance);
    }
    Clock::duration ours{}, reference{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        KAudio::advanceNullClock(1.0);
        const auto t1 = Clock::now();
        for (int i = 0; i < 32; ++i)
            benchmark::DoNotOptimize(decodeWithSndfile(s.ogg, 44100));
        const auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    for (Opal::SoundInstance* instance : playing)
        instance->Release();
    state.counters["ours/sndfile"] = static_cast<double>(ours.count()) / static_cast<double>(reference.count());
    // Each iteration mixes one second of audio, so dividing by iterations gives the cost per audio
    // second: 50 ms over 10 iterations is 5.
    state.counters["cpu_ms_per_audio_s"] =
        std::chrono::duration<double, std::milli>(ours).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Mix32InstancesOneSecond_vs_sndfile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AllocationsPerPlaySample(benchmark::State& state)
{
    Setup& s = setup();
    for (int i = 0; i < 64; ++i) {  // warm-up: tables and lists at their working size
        s.sounds->PlaySample(s.id);
        s.sounds->StopSample(s.id);
    }
    long allocations = 0;
    for (auto _ : state) {
        // Only PlaySample lies between the flag changes; the bookkeeping and StopSample stay
        // outside the count.
        t_allocations = 0;
        t_counting = true;
        s.sounds->PlaySample(s.id);
        t_counting = false;
        allocations += t_allocations;
        s.sounds->StopSample(s.id);
    }
    // An average, so occasional growth shows as a fraction: 100 allocations in 200 iterations give
    // 0.5.
    state.counters["allocations_per_play"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllocationsPerPlaySample)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The game's helpers: the throttle list, then an instance with pitch and pan.
void BM_AllocationsPerGamePlaySound(benchmark::State& state)
{
    Setup& s = setup();
    // Warm-up and measurement share this sequence, so both take the same paths. The counter
    // therefore covers the pair of calls, not one sound.
    auto play = [&s] {
        s.host.now += 1000;  // past every throttle interval
        Opal::PlaySoundById(s.id, 0.3f);
        Opal::PlaySoundEx(s.id, 12.0f, -1.0f);
    };
    for (int i = 0; i < 64; ++i) {
        play();
        // Stopping by id each round, here and below, keeps sounds from piling up between rounds.
        s.sounds->StopSample(s.id);
    }
    long allocations = 0;
    for (auto _ : state) {
        t_allocations = 0;
        t_counting = true;
        play();
        t_counting = false;
        allocations += t_allocations;
        s.sounds->StopSample(s.id);
    }
    state.counters["allocations_per_play"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllocationsPerGamePlaySound)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
