// The resource library's two costs that screens feel:
// - loading 200 generated 256 x 256 PNGs through a library, blocking on the
//   calling thread against in the background on the task workers (goal: the
//   background load at least 3x faster), with the longest logic-step pass
//   of the background load reported as max_step_ms (goal: at most 5 ms);
// - name lookups through a chain of three libraries against one
//   std::unordered_map holding the same names (goal: at most 2x slower).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <stdlib.h>

#include "engine/files/KPathRules.h"
#include "engine/image/KImageBuffer.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LibraryListener.h"
#include "sources/opal/library/store/SharedImageRepository.h"

namespace {

constexpr int kImages = 200;
constexpr int kSide = 256;

// The game folder with the PNGs and the document naming them.
class ImageFolder {
public:
    ImageFolder()
    {
        char pattern[] = "/tmp/veltra-bench-library-XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
        // and not a string literal.
        m_root = mkdtemp(pattern);
        // LoadImages opens images.xml by its bare name and the document lists bare file names too,
        // so the game folder has to be set before any load.
        KPathRules::setGameFolder(m_root.c_str());
        std::string document = "<Library>";
        for (int i = 0; i < kImages; ++i) {
            const std::string name = "img" + std::to_string(i) + ".png";
            WritePng(m_root + "/" + name, i);
            document += "<Image path='" + name + "' export='i" + std::to_string(i) + "'/>";
        }
        // The temporary stream closes at the end of this statement, so the document is complete on
        // disk when the constructor returns.
        std::ofstream(m_root + "/images.xml") << document << "</Library>";
    }
    ~ImageFolder() { std::filesystem::remove_all(m_root); }

private:
    static void WritePng(const std::string& path, int seed)
    {
        KPixelArray pixels;
        pixels.Allocate(kSide * kSide);
        // A gradient with a seed so the files do not compress to nothing.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                pixels.Get()[y * kSide + x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + seed) & 0xFF) |
                                              (static_cast<uint32_t>((y * 3 + x * seed) & 0xFF) << 8) |
                                              (static_cast<uint32_t>((x ^ y) & 0xFF) << 16);
        KImageBuffer buffer;
        buffer.Set(kSide, kSide, true, pixels);
        unsigned char* data = nullptr;
        int size = 0;
        if (buffer.Encode(KImageBuffer::GetTypeFromExtension(path.c_str()), &data, &size, 90))
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(data), size);
        // If Encode fails and leaves data null, this does nothing and no file is written.
        delete[] data;
    }

    std::string m_root;
};

// Made on the first call and shared by both load benchmarks; the folder is deleted when the
// program exits.
ImageFolder& Folder()
{
    static ImageFolder folder;
    return folder;
}

class FinishCounter : public Opal::LibraryListener {
public:
    void OnLibraryFinished(Opal::Library*) override { finished = true; }
    // A plain bool without a lock, so the callback has to arrive on the thread that polls it in
    // LoadImages.
    bool finished = false;
};

void LoadImages(benchmark::State& state, bool blocking)
{
    // Called for its effect alone: it writes the PNGs before any timing starts.
    Folder();
    KSystem::resetMainThreadTaskPump();
    // The queues live across all iterations, which keeps their start and finish out of the timed
    // loop.
    KSystem::startTaskQueues();
    KSystem::setMainThread();
    double maxStepMs = 0.0;
    for (auto _ : state) {
        // A new repository for each iteration, so pictures held by the last one cannot shorten
        // this load. It is declared outside the inner block so that the library goes first, while
        // the repository is still set.
        Opal::SharedImageRepository images;
        Opal::SetSharedImageRepository(&images);
        {
            Opal::Library library;
            FinishCounter listener;
            // Registered before Load, so that a load which finishes inside that call still sets
            // the flag.
            library.AddListener(&listener);
            if (!library.OpenRepository("images.xml"))
                state.SkipWithError("the document did not open");
            library.Load(blocking);
            // The polling thread plays the part of the game loop. Only Process is timed, not the
            // task pump or the yield, and the longest pass over all iterations is kept.
            while (!listener.finished) {
                KSystem::pumpMainThreadTasks();
                const auto start = std::chrono::steady_clock::now();
                library.GetLoader().Process();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                maxStepMs = std::max(maxStepMs, ms);
                std::this_thread::yield();
            }
        }
        Opal::SetSharedImageRepository(nullptr);
    }
    KSystem::finishTaskQueues();
    // kIsRate divides by the elapsed time: 3 iterations are 600 images, so 1.5 s would show as 400
    // per second.
    state.counters["images_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kImages), benchmark::Counter::kIsRate);
    if (!blocking)
        state.counters["max_step_ms"] = maxStepMs;
}

void BM_LoadImagesBlocking(benchmark::State& state)
{
    LoadImages(state, true);
}
void BM_LoadImagesBackground(benchmark::State& state)
{
    LoadImages(state, false);
}
// Wall time is needed because the background load works on other threads, whose effort the calling
// thread's CPU time would miss.
BENCHMARK(BM_LoadImagesBlocking)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadImagesBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int kNames = 3000;

std::string NameOf(int i)
{
    return "ui_screen_element_" + std::to_string(i);
}

// Names spread over the three libraries of the chain, a third in each.
void BM_ChainLookup(benchmark::State& state)
{
    Opal::Library root;
    Opal::Library middle(&root);
    Opal::Library leaf(&middle);
    // Indexed by i % 3: name 0 goes to the leaf, 1 to the middle and 2 to the root, so lookups
    // from the leaf cover all three depths equally.
    Opal::Library* owners[3] = {&leaf, &middle, &root};
    for (int i = 0; i < kNames; ++i)
        owners[i % 3]->SetSample(NameOf(i), Opal::SoundEntry{"", i, 1.0f, false});
    // Converted to KString beforehand, so the loop times lookups and not string building.
    std::vector<KString> names;
    // 7919 shares no factor with 3000, so every name comes up exactly once, in scattered order: 0,
    // 1919, 838 and so on, which lie in the leaf, the root and the middle.
    for (int i = 0; i < kNames; ++i)
        names.emplace_back(NameOf((i * 7919) % kNames));
    std::size_t next = 0;
    long sum = 0;
    for (auto _ : state) {
        sum += leaf.GetSample(names[next]);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    // Using the sum keeps the compiler from dropping the lookups.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChainLookup);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kNames; ++i)
        map[NameOf(i)] = i;
    std::vector<std::string> names;
    // The same order as in BM_ChainLookup, so both benchmarks ask for the same sequence of names.
    for (int i = 0; i < kNames; ++i)
        names.emplace_back(NameOf((i * 7919) % kNames));
    std::size_t next = 0;
    long sum = 0;
    for (auto _ : state) {
        auto found = map.find(names[next]);
        // Every name asked for is in the map, so the -1 branch is not taken; the test stands for
        // the check a real caller makes.
        sum += found != map.end() ? found->second : -1;
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace

BENCHMARK_MAIN();
