// Font benchmarks, each against an outside reference in the same run:
// - baking DejaVu Sans at 12/24/48/96 px against stbtt_BakeFontBitmap on the
//   same 245 code points at the same scale (goal: at most 1.2 times); both
//   sides bake into freshly allocated memory on every iteration. Each side
//   alone, then both in turn in one loop timed in thread CPU time, whose
//   time_ratio does not move with the load on the machine;
// - wrapped layout of 10,000 characters against a plain sum of the
//   rasteriser's advance widths over the same text;
// - markup-cache hits, whose heap allocations are counted (goal: none),
//   against a map lookup that builds a key string.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontLoader.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/TextMarkupCache.h"
#include "sources/opal/font/Utf8Reader.h"
#include "sources/opal/font/StbTrueType.h"
#include "bench/support/ThreadCpuClock.h"

namespace {

std::atomic<long> g_allocations{0};

const std::vector<unsigned char>& DejaVu()
{
    static const std::vector<unsigned char> bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The baked code points as contiguous runs (first, count).
std::vector<std::pair<int, int>> CodePointRuns()
{
    std::vector<int> cps;
    const KString set = Opal::BuildFontCharacterSet();
    for (const char* p = set.c_str(); *p != 0;)
        cps.push_back(static_cast<int>(Opal::NextCodePoint(p)));
    std::sort(cps.begin(), cps.end());
    std::vector<std::pair<int, int>> runs;
    for (int c : cps) {
        if (!runs.empty() && runs.back().first + runs.back().second == c)
            ++runs.back().second;
        else
            runs.push_back({c, 1});
    }
    return runs;
}

void BM_BakeOurs(benchmark::State& state)
{
    const auto& bytes = DejaVu();
    int pages = 0;
    int side = 0;
    for (auto _ : state) {
        Opal::FontRenderer font(static_cast<int>(state.range(0)));
        font.path = "DejaVuSans.ttf";
        benchmark::DoNotOptimize(Opal::LoadTrueTypeFontFromBytes(font, bytes.data(), bytes.size()));
        pages = 0;
        for (const auto& page : font.pages)
            pages += page.Get() != nullptr ? 1 : 0;
        side = font.pages[0].Get() != nullptr ? font.pages[0]->GetWidth() : 0;
    }
    state.counters["pages"] = pages;
    state.counters["side"] = side;
}
BENCHMARK(BM_BakeOurs)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

// The reference bake at one size: stbtt_BakeFontBitmap over the same code
// point runs at our scale. Real use bakes into new memory, and ours allocates
// its page images (pages x side x side 32-bit pixels) inside its timed load.
// So the reference also gets a newly allocated block on every bake, of the
// same total byte size as our pages (at least its own side x side bytes),
// left uninitialised since it clears its bitmap itself. The heap is tuned as
// the game's start-up tunes it (bench/support), so large freed blocks are
// reused on both sides instead of faulting in again.
struct ReferenceBake {
    explicit ReferenceBake(int size) : side(size >= 96 ? 2048 : 1024), runs(CodePointRuns())
    {
        const auto& bytes = DejaVu();
        stbtt_fontinfo info;
        stbtt_InitFont(&info, bytes.data(), 0);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        // The same scale as ours: size / units per em x 1.4, as a pixel height.
        const float scale = static_cast<float>(size) / 2048.0f * 1.4f;
        pixelHeight = scale * static_cast<float>(ascent - descent);
        bytesPerBake = static_cast<std::size_t>(side) * side;
        Opal::FontRenderer font(size);
        font.path = "DejaVuSans.ttf";
        loaded = Opal::LoadTrueTypeFontFromBytes(font, bytes.data(), bytes.size());
        std::size_t ours = 0;
        for (const auto& page : font.pages)
            if (page.Get() != nullptr)
                ours += static_cast<std::size_t>(page->GetWidth()) * page->GetHeight() * 4;
        bytesPerBake = std::max(bytesPerBake, ours);
    }
    void Bake()
    {
        std::unique_ptr<unsigned char[]> bitmap(new unsigned char[bytesPerBake]);
        for (const auto& [first, count] : runs)
            benchmark::DoNotOptimize(stbtt_BakeFontBitmap(DejaVu().data(), 0, pixelHeight, bitmap.get(), side, side,
                                                          first, count, chars.data()));
    }

    int side;
    std::vector<std::pair<int, int>> runs;
    float pixelHeight = 0.0f;
    std::size_t bytesPerBake = 0;
    bool loaded = false;
    std::vector<stbtt_bakedchar> chars = std::vector<stbtt_bakedchar>(256);
};

void BakeOurs(int size)
{
    Opal::FontRenderer font(size);
    font.path = "DejaVuSans.ttf";
    benchmark::DoNotOptimize(Opal::LoadTrueTypeFontFromBytes(font, DejaVu().data(), DejaVu().size()));
}

void BM_BakeReference(benchmark::State& state)
{
    ReferenceBake reference(static_cast<int>(state.range(0)));
    if (!reference.loaded) {
        state.SkipWithError("DejaVuSans.ttf does not load");
        return;
    }
    for (auto _ : state)
        reference.Bake();
}
BENCHMARK(BM_BakeReference)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

// Ours and the reference in turn in one loop, each timed in thread CPU time:
// time_ratio is ours over the reference under the same load.
void BM_BakeOursOverReference(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    ReferenceBake reference(size);
    if (!reference.loaded) {
        state.SkipWithError("DejaVuSans.ttf does not load");
        return;
    }
    BakeOurs(size);  // warm-up: both sides' heap blocks exist
    reference.Bake();
    ThreadCpuClock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = ThreadCpuClock::now();
        BakeOurs(size);
        const auto t1 = ThreadCpuClock::now();
        reference.Bake();
        const auto t2 = ThreadCpuClock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    state.counters["time_ratio"] =
        std::chrono::duration<double>(ours).count() / std::max(1e-12, std::chrono::duration<double>(theirs).count());
}
BENCHMARK(BM_BakeOursOverReference)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

std::string TenThousandCharacters()
{
    std::string text;
    const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit"};
    int k = 0;
    while (text.size() < 10000) {
        text += words[k % 8];
        text += (++k % 13 == 0) ? '\n' : ' ';
    }
    text.resize(10000);
    return text;
}

Opal::FontRenderer& LayoutFont()
{
    static Opal::FontRenderer font(16);
    static const bool loaded = [] {
        font.path = "DejaVuSans.ttf";
        return Opal::LoadTrueTypeFontFromBytes(font, DejaVu().data(), DejaVu().size());
    }();
    (void)loaded;
    return font;
}

void BM_LayoutOurs(benchmark::State& state)
{
    const std::string text = TenThousandCharacters();
    Opal::FontRenderer& font = LayoutFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(font.GetWrappedHeight(text.c_str(), 0, 300, 0, 3));
}
BENCHMARK(BM_LayoutOurs)->Unit(benchmark::kMicrosecond);

void BM_LayoutReference(benchmark::State& state)
{
    const std::string text = TenThousandCharacters();
    stbtt_fontinfo info;
    stbtt_InitFont(&info, DejaVu().data(), 0);
    for (auto _ : state) {
        int width = 0;
        for (const char* p = text.c_str(); *p != 0;) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info, static_cast<int>(Opal::NextCodePoint(p)), &advance, &bearing);
            width += advance;
        }
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_LayoutReference)->Unit(benchmark::kMicrosecond);

void BM_MarkupHitOurs(benchmark::State& state)
{
    Opal::TextMarkupCache cache;
    uint32_t now = 1000;
    cache.SetClock([&now] { return now; });
    const char* text = "Score: ^FFD000^12345^^ points";
    cache.GetLine(text);
    const long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.GetLine(text).size());
    state.counters["allocs_per_hit"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MarkupHitOurs);

void BM_MarkupHitReference(benchmark::State& state)
{
    std::map<std::string, int> map{{"Score: ^FFD000^12345^^ points", 1}};
    const char* text = "Score: ^FFD000^12345^^ points";
    const long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(std::string(text)));
    state.counters["allocs_per_hit"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MarkupHitReference);

}  // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

BENCHMARK_MAIN();
