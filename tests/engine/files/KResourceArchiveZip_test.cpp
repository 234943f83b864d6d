/*
 * Tests the zip reader at three levels: packs mounted through KResource, one archive used
 * directly, and the decoder check and memory stream on their own. A mounted pack takes part in a
 * search, so an entry it cannot read lets another pack or the game folder answer. Sizes are
 * checked against limits before an entry is decoded, and an opened entry is a stream over bytes in
 * memory. Several threads may read through one archive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KResourceArchiveZip.h"
#include "engine/files/KZipEntryDecoder.h"
#include "tests/engine/files/FilesTestSupport.h"

using namespace files_test;

namespace {

// Callback for enumerate: user must point to a vector of strings, and returning true lets the
// listing go on.
bool collect(const char* name, bool isDirectory, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(name) + (isDirectory ? " (d)" : ""));
    return true;
}

class ZipTest : public ResourceTest {};

}  // namespace

// Every entry of the packs equals what Info-ZIP's unzip extracts.
TEST_F(ZipTest, EntriesMatchUnzip)
{
    if (commandOutput("command -v unzip").empty())
        GTEST_SKIP() << "unzip is not installed";
    struct Case {
        const char* pack;
        std::vector<const char*> entries;
    } cases[] = {
        {"protected.zip", {"readme.txt", "data/blob.bin", "data/levels/0001.lvl", "images/Logo.png"}},
        {"mixed.zip", {"secret.txt", "data/blob.bin", "readme.txt", "a/b/c.txt"}},
        {"nofolders.zip", {"a/b/c.txt"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(KResource::addArchive(fixture(c.pack).c_str(), 0, "pw"), K_RES_OK) << c.pack;
        for (const char* entry : c.entries) {
            std::string expected = commandOutput("unzip -P pw -p '" + fixture(c.pack) + "' '" + entry + "'");
            // An empty expectation means that unzip gave nothing to compare with, so the test
            // stops before blaming the reader.
            ASSERT_FALSE(expected.empty()) << c.pack << " " << entry;
            EXPECT_EQ(loadString(entry), expected) << c.pack << " " << entry;
        }
        // The packs share names such as readme.txt, so one left mounted could answer for the next.
        KResource::removeArchive(fixture(c.pack).c_str());
    }
}

TEST_F(ZipTest, LookupIgnoresAsciiCaseButNotBackslashes)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("protected.zip").c_str(), 0, "pw"), K_RES_OK);
    std::unique_ptr<KResourceFile> f(zip.openFile("Images/LOGO.png"));
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(std::unique_ptr<KResourceFile>(zip.openFile("images\\logo.png")), nullptr);
    EXPECT_EQ(std::unique_ptr<KResourceFile>(zip.openFile("images/logo.pn")), nullptr);
    EXPECT_EQ(std::unique_ptr<KResourceFile>(zip.openFile("images/")), nullptr) << "folders are not files";
    EXPECT_EQ(std::unique_ptr<KResourceFile>(zip.openFile("empty.txt")) != nullptr, true) << "empty entry";
}

TEST_F(ZipTest, WrongPasswordGivesNullAndTheSearchFallsThrough)
{
    writeFile(m_game + "/readme.txt", "from the game folder");
    ASSERT_EQ(KResource::addArchive(fixture("protected.zip").c_str(), 0, "not-the-password"), K_RES_OK);
    EXPECT_EQ(loadString("readme.txt"), "from the game folder");
    EXPECT_NE(log().find("cannot read 'readme.txt'"), std::string::npos);
    EXPECT_EQ(log().find("not-the-password"), std::string::npos) << "passwords are never logged";

    // A second pack with the right password is found before the folder.
    ASSERT_EQ(KResource::addArchive(fixture("mixed.zip").c_str(), 0, "pw"), K_RES_OK);
    EXPECT_EQ(loadString("readme.txt").substr(0, 13), "Line 0000 of ");
    // Without any password a protected entry cannot be read either.
    KResource::cleanup();
    // Starting again drops both packs; otherwise the one mounted with the right password could
    // still supply secret.txt.
    KResource::initialize();
    ASSERT_EQ(KResource::addArchive(fixture("mixed.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(loadString("secret.txt"), "<none>");
    EXPECT_EQ(loadString("a/b/c.txt"), "c in b in a\n") << "plain entries of a mixed pack need none";
}

TEST_F(ZipTest, HugeSizeHeaderIsRefusedBeforeAllocating)
{
    ASSERT_EQ(KResource::addArchive(fixture("bomb.zip").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_EQ(loadString("readme.txt"), "<none>");
    EXPECT_NE(log().find("larger than the size limit"), std::string::npos);
}

TEST_F(ZipTest, SizeLimitIsASetting)
{
    ASSERT_EQ(KResource::addArchive(fixture("mixed.zip").c_str(), 0, "pw"), K_RES_OK);
    // The limit belongs to KResource and not to one archive, so the fixture's TearDown sets it
    // back to 256 MiB. An entry of 4680 bytes is over 4000, one of 1000 is under it.
    KResource::setMaxEntrySize(4000);
    EXPECT_EQ(loadString("readme.txt"), "<none>") << "4680 bytes";
    EXPECT_EQ(loadString("data/blob.bin").size(), 1000u);
}

TEST(ZipDecoder, RefusesBeforeReading)
{
    auto info = [](std::uint16_t flags, std::uint16_t method, std::uint64_t packed, std::uint64_t size) {
        KZipEntryInfo i;
        i.flags = flags;
        i.method = method;
        i.compressedSize = packed;
        i.uncompressedSize = size;
        return i;
    };
    const std::uint64_t limit = 1 << 20;
    // Bit 0 of flags means encrypted, and the packed size then includes a 12-byte cipher header: a
    // stored entry of 50 bytes takes 62. With a ratio limit of 1100, 100 packed bytes allow 110000
    // and refuse 110001. An empty deflated entry still takes 2 bytes.
    struct Case {
        KZipEntryInfo info;
        bool refused;
    } cases[] = {
        {info(0, 8, 100, 1000), false},     {info(1, 8, 112, 1000), false},
        {info(0, 0, 50, 50), false},        {info(1, 0, 62, 50), false},
        {info(0, 8, 2, 0), false},          {info(1, 99, 100, 100), true},  // WinZip AES
        {info(0x41, 8, 100, 100), true},                                    // strong encryption
        {info(0, 12, 100, 100), true},                                      // bzip2
        {info(0, 8, 100, limit + 1), true},                                 // above the limit
        {info(0, 8, 100, 110001), true},                                    // above 1100 x packed
        {info(0, 8, 100, 110000), false},   {info(0, 0, 50, 40), true},     // stored sizes disagree
        {info(1, 0, 10, 0), true},                                          // shorter than the cipher header
    };
    for (const Case& c : cases)
        EXPECT_EQ(KZipEntryDecoder::refusal(c.info, limit, 1100) != nullptr, c.refused)
            << "flags " << c.info.flags << " method " << c.info.method << " size " << c.info.uncompressedSize;
}

TEST_F(ZipTest, FolderEntriesAreSynthesizedAndEnumerated)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("nofolders.zip").c_str(), 0, nullptr), K_RES_OK);
    KResourceStat st;
    ASSERT_TRUE(zip.stat("a/b", &st));
    EXPECT_EQ(st.isDirectory, 1);
    // Folders are derived from the file names, and just the direct parent is: a/b/c.txt gives a/b,
    // but not a.
    EXPECT_FALSE(zip.stat("a", &st));
    ASSERT_TRUE(zip.stat("A/B/C.TXT", &st));
    EXPECT_EQ(st.isDirectory, 0);
    EXPECT_EQ(st.inArchive, 1);
    EXPECT_EQ(st.size, 12u);

    struct Case {
        const char* folder;
        std::vector<std::string> reported;
    } cases[] = {
        {"a/b", {"c.txt"}},
        {"a/", {"b (d)"}},  // the synthesized folder 'a/b' is reported
        {"A/B/", {"c.txt"}},
        {"x", {}},
    };
    // In this pack, folder names match whatever their case or trailing slash. An unknown folder is
    // no error: the call returns true and reports nothing.
    for (const Case& c : cases) {
        std::vector<std::string> got;
        EXPECT_TRUE(zip.enumerate(c.folder, collect, &got));
        EXPECT_EQ(got, c.reported) << c.folder;
    }
}

TEST_F(ZipTest, EnumerationReportsDirectChildrenAndStops)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("protected.zip").c_str(), 0, "pw"), K_RES_OK);
    std::vector<std::string> got;
    // The listed folder 'data/levels/' comes first; the folder synthesized
    // from its files ('data/levels', no slash) follows the table's entries.
    zip.enumerate("data", collect, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"blob.bin", "levels (d)"}));
    // collect appends, so the first listing is dropped. With the slash, the pack's own folder
    // entry is reported too, so one folder can come up twice.
    got.clear();
    zip.enumerate("data/", collect, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"levels/ (d)", "blob.bin", "levels (d)"}));
    int calls = 0;
    // Returning false ends the listing after this entry, and enumerate passes that on as its own
    // result.
    auto stopAtFirst = [](const char*, bool, void* user) {
        ++*static_cast<int*>(user);
        return false;
    };
    EXPECT_FALSE(zip.enumerate("", stopAtFirst, &calls));
    EXPECT_EQ(calls, 1);
}

TEST(ZipMemoryStream, ReadsPastEitherEndGiveZeros)
{
    // Byte i holds i + 1, so no data byte is 0 and a zero in the result must come from filling.
    auto make = [] {
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[100]);
        for (int i = 0; i < 100; ++i)
            bytes[i] = static_cast<unsigned char>(i + 1);
        return KResourceFileZip(std::move(bytes), 100);
    };
    struct Case {
        std::int64_t start;
        std::int64_t count;
        std::int64_t result;
        std::int64_t endPosition;
        std::vector<int> bytes;
    } cases[] = {
        {95, 10, 5, 105, {96, 97, 98, 99, 100, 0, 0, 0, 0, 0}},
        {-3, 5, 2, 2, {0, 0, 0, 1, 2}},
        {-10, 5, 0, 0, {0, 0, 0, 0, 0}},
        {120, 3, 0, 123, {0, 0, 0}},
        {0, 2, 2, 2, {1, 2}},
    };
    // From 95, 5 bytes are real and 5 are filled, and the position moves by 10, to 105. From -3,
    // three zeros come before bytes 1 and 2. A read wholly before the data, from -10, returns 0
    // and leaves the position at 0, where the tar stream would move on by the count.
    for (const Case& c : cases) {
        KResourceFileZip f = make();
        f.seek(c.start, 0);
        // 0xAA marks bytes that were not written; unlike the tar stream, this one must overwrite
        // them with zeros outside the data.
        std::vector<unsigned char> out(static_cast<std::size_t>(c.count), 0xAA);
        EXPECT_EQ(f.read(out.data(), c.count), c.result) << c.start;
        EXPECT_EQ(f.tell(), c.endPosition) << c.start;
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.bytes) << c.start;
    }
    KResourceFileZip f = make();
    // The second argument picks the base: 2 is the end, so 100 - 4 = 96, and 1 is the current
    // position, so 96 + 2 = 98.
    EXPECT_EQ(f.seek(-4, 2), K_RES_OK);
    EXPECT_EQ(f.tell(), 96);
    EXPECT_EQ(f.seek(2, 1), K_RES_OK);
    EXPECT_EQ(f.tell(), 98);
}

TEST_F(ZipTest, StatGivesTheEntryTimeAsLocalTime)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("mixed.zip").c_str(), 0, nullptr), K_RES_OK);
    KResourceStat st;
    ASSERT_TRUE(zip.stat("readme.txt", &st));
    // A zip entry's basic time has no zone, so the expected value goes through mktime in the zone
    // of the machine. tm_year counts from 1900 and tm_mon from 0; tm_isdst = -1 lets mktime work
    // out whether summer time applies.
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 10;
    t.tm_isdst = -1;
    EXPECT_EQ(st.modificationTime, static_cast<std::int64_t>(std::mktime(&t)));
    EXPECT_EQ(st.creationTime, st.modificationTime);
    EXPECT_EQ(st.size, 4680u);
}

TEST_F(ZipTest, NotAZipIsRefusedByTheZipKind)
{
    writeFile(m_game + "/plain.txt", "not a zip");
    KResourceArchiveZip zip;
    // The zip kind gives one answer for a file of another format and for a missing one, where the
    // tar kind mounts the first and reports the second as not found.
    EXPECT_EQ(zip.open((m_game + "/plain.txt").c_str(), 0, nullptr), K_RES_NO_ARCHIVE);
    EXPECT_EQ(zip.open((m_game + "/missing.zip").c_str(), 0, nullptr), K_RES_NO_ARCHIVE);
}

// Loader threads read entries of one pack at the same time: every read must
// see whole, correct entries (the shared minizip handle is locked).
TEST_F(ZipTest, ConcurrentReadsOfOnePack)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("mixed.zip").c_str(), 0, "pw"), K_RES_OK);
    const std::vector<std::pair<const char*, std::size_t>> entries = {
        {"secret.txt", 270}, {"data/blob.bin", 1000}, {"readme.txt", 4680}, {"a/b/c.txt", 12}};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                // Adding t makes the threads start on different entries: in round 0 they take
                // entries 0, 1, 2 and 3.
                const auto& e = entries[static_cast<std::size_t>(round + t) % entries.size()];
                std::unique_ptr<KResourceFile> f(zip.openFile(e.first));
                std::string bytes(e.second, '\0');
                // f is tested before it is used. The stream counts just the real bytes in its
                // result, so an entry that came out short returns less than its listed size.
                if (!f ||
                    f->read(bytes.data(), static_cast<std::int64_t>(e.second)) != static_cast<std::int64_t>(e.second))
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// Entry names that could lead outside a folder never reach a caller that
// joins them to one.
TEST_F(ZipTest, EnumerationSkipsNamesThatLeaveTheFolder)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("unsafe.zip").c_str(), 0, nullptr), K_RES_OK);
    std::vector<std::string> got;
    EXPECT_TRUE(zip.enumerate("", collect, &got));
    EXPECT_EQ(got, (std::vector<std::string>{"good.txt"}));
    EXPECT_NE(log().find("(unsafe name)"), std::string::npos);

    // Dots are refused when a whole part of the name is "..", so "a/../b" fails while "..x" and
    // "x.." pass.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"good.txt", true}, {"a/b.txt", true}, {"..", false}, {"a/../b", false}, {"/abs", false},
        {"C:", false},      {"a\\b", false},   {"", false},   {"..x", true},     {"x..", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KPathRules::isSafeRelativeName(c.name), c.safe) << c.name;
}

TEST_F(ZipTest, SeeksNearThe64BitLimit)
{
    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open(fixture("mixed.zip").c_str(), 0, "pw"), K_RES_OK);
    std::unique_ptr<KResourceFile> f(zip.openFile("a/b/c.txt"));
    ASSERT_NE(f, nullptr);
    // The helper leaves open where the position ends after a read wholly before the data, since
    // the tar and zip streams differ there.
    expectPositionLimits(f.get());
}
