// Reading whole archives through our readers against the standard tools on the
// same generated packs: every entry of a 2,000-entry protected zip against
// `unzip -P pw -p`, every entry of a tar against `tar -xOf`; and name lookups
// over packs of growing size, which must stay linear in the entry count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/files/KResourceArchiveTar.h"
#include "engine/files/KResourceArchiveZip.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Removes the generated packs when the program ends.
struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("veltra_bench_files_" + std::to_string(getpid()));
    ~BenchFolder()
    {
        std::error_code e;
        fs::remove_all(path, e);
    }
} g_folder;

const fs::path& benchFolder()
{
    return g_folder.path;
}

// Makes (once) a folder of `count` small text-like files and packs it as
// "<count>.zip" (password "pw") and "<count>.tar".
fs::path makePacks(int count)
{
    fs::path folder = benchFolder() / std::to_string(count);
    if (fs::exists(folder / "pack.zip"))
        return folder;
    fs::create_directories(folder / "src");
    for (int i = 0; i < count; ++i) {
        fs::path p = folder / "src" / ("dir" + std::to_string(i % 20)) / ("entry" + std::to_string(i) + ".xml");
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        for (int line = 0; line < 40 + i % 60; ++line)
            out << "<Item id=\"" << i << "\" line=\"" << line << "\" value=\"" << (i * 7919 + line * 31) % 100003
                << "\"/>\n";
    }
    std::string src = (folder / "src").string();
    std::string cmd = "cd '" + src + "' && zip -q -r -P pw ../pack.zip . && tar -cf ../pack.tar .";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not make the packs in %s\n", folder.c_str());
    return folder;
}

template <typename Archive>
std::size_t readEveryEntry(const fs::path& pack)
{
    Archive archive;
    archive.open(pack.c_str(), 0, "pw");
    const KArchiveTable& table = archive.getTable();
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table.isDirectory(i))
            continue;
        std::unique_ptr<KResourceFile> f(archive.openFile(table.name(i).c_str()));
        if (!f)
            continue;
        std::int64_t n;
        while ((n = f->read(buffer.data(), static_cast<std::int64_t>(buffer.size()))) > 0)
            total += static_cast<std::size_t>(n);
    }
    return total;
}

template <typename Archive>
void ratioAgainstTool(benchmark::State& state, const char* packName, const std::string& tool)
{
    fs::path folder = makePacks(2000);
    fs::path pack = folder / packName;
    std::string cmd = tool + " '" + pack.string() + "' > /dev/null";
    Clock::duration ours{}, reference{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(readEveryEntry<Archive>(pack));
        auto t1 = Clock::now();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("reference tool failed");
        auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["ours/tool"] =
        reference.count() > 0 ? static_cast<double>(ours.count()) / static_cast<double>(reference.count()) : 0.0;
}

void BM_Zip2000_vs_unzip(benchmark::State& state)
{
    ratioAgainstTool<KResourceArchiveZip>(state, "pack.zip", "unzip -qq -P pw -p");
}
BENCHMARK(BM_Zip2000_vs_unzip)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Tar2000_vs_tar(benchmark::State& state)
{
    ratioAgainstTool<KResourceArchiveTar>(state, "pack.tar", "tar -xOf");
}
BENCHMARK(BM_Tar2000_vs_tar)->Unit(benchmark::kMillisecond)->Iterations(5);

// Looking up every entry of a pack by name (in upper case, as game data may
// spell it): with the name index the cost per entry stays flat.
void BM_ZipLookupEveryEntry(benchmark::State& state)
{
    fs::path pack = makePacks(static_cast<int>(state.range(0))) / "pack.zip";
    KResourceArchiveZip archive;
    archive.open(pack.c_str(), 0, "pw");
    const KArchiveTable& table = archive.getTable();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::string n = table.name(i);
        for (char& c : n)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        names.push_back(n);
    }
    for (auto _ : state) {
        int found = 0;
        KResourceStat st;
        for (const std::string& n : names)
            found += archive.stat(n.c_str(), &st) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ZipLookupEveryEntry)->Arg(500)->Arg(2000)->Arg(8000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
