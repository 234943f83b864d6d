/*
 * Tests the tar archive reader on fixture archives and on changed or hand-built ones written to
 * temporary folders. A test opens the archive, which scans its headers, and then asks it by name
 * for a stat or a stream; the caller owns the stream. A bad entry, or even a file that is no tar,
 * does not make open fail: the tests look for the refusal in the log or for a name that is not
 * found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KResourceArchiveTar.h"
#include "tests/engine/files/FilesTestSupport.h"
#include "tests/support/files/TarBytes.h"

using namespace files_test;

namespace {

class TarTest : public ResourceTest {};

// The size is learnt by seeking to the end, then the stream is read from the start in pieces of up
// to 256 bytes. A read of 0 or less ends the loop, so a failing stream gives a short string and
// not an endless loop.
std::string readAll(KResourceFile* f)
{
    std::string s;
    char buffer[256];
    f->seek(0, 2);
    std::int64_t size = f->tell();
    f->seek(0, 0);
    while (static_cast<std::int64_t>(s.size()) < size) {
        std::int64_t n = f->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        s.append(buffer, static_cast<std::size_t>(n));
    }
    return s;
}

// Callback for enumerate: user must point to the vector that collects the names, and returning
// true asks for the next entry.
bool collect(const char* name, bool isDirectory, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(name) + (isDirectory ? " (d)" : ""));
    return true;
}

}  // namespace

TEST_F(TarTest, NamesFromLongNamePrefixAndPlainHeaders)
{
    std::string longName = std::string(99, 'd') + "/" + std::string(99, 'e') + "/" + std::string(100, 'f');
    ASSERT_EQ(longName.size(), 300u);
    struct Case {
        const char* archive;
        std::string name;
        std::string content;
    } cases[] = {
        // The long name is kept to its first 259 characters; names compare
        // over 256 bytes, so the full name finds it as well.
        {"longname.tar", longName.substr(0, 259), "at the end of a long name\n"},
        {"longname.tar", longName, "at the end of a long name\n"},
        {"longname.tar", "README.TXT", "Line 0000 of a compressible text file.\n"},
        {"prefix.tar", "data/levels/0001.lvl", "<Level id=\"1\" moves=\"20\"/>\n"},
    };
    for (const Case& c : cases) {
        KResourceArchiveTar tar;
        ASSERT_EQ(tar.open(fixture(c.archive).c_str(), 0, nullptr), K_RES_OK);
        // Declared after tar, so the stream is destroyed before the archive it came from.
        std::unique_ptr<KResourceFile> f(tar.openFile(c.name.c_str()));
        ASSERT_NE(f, nullptr) << c.archive << " " << c.name;
        EXPECT_EQ(readAll(f.get()).substr(0, c.content.size()), c.content) << c.archive;
    }
}

TEST_F(TarTest, EntriesMatchTarExtraction)
{
    // The shell prints nothing for a tool it cannot find, so empty output means there is no
    // reference to compare with.
    if (commandOutput("command -v tar").empty())
        GTEST_SKIP() << "tar is not installed";
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open(fixture("concat.tar").c_str(), 0, nullptr), K_RES_OK);
    std::unique_ptr<KResourceFile> f(tar.openFile("readme.txt"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f.get()), commandOutput("tar -xOf '" + fixture("concat.tar") + "' readme.txt"));
}

TEST_F(TarTest, TwoZeroBlocksEndTheScan)
{
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open(fixture("concat.tar").c_str(), 0, nullptr), K_RES_OK);
    KResourceStat st;
    EXPECT_TRUE(tar.stat("readme.txt", &st));
    EXPECT_FALSE(tar.stat("secret.txt", &st)) << "lies in the second, concatenated archive";
    EXPECT_NE(log().find("with 1 entry"), std::string::npos);
}

TEST_F(TarTest, StatAndEnumeration)
{
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open(fixture("prefix.tar").c_str(), 0, nullptr), K_RES_OK);
    KResourceStat st;
    ASSERT_TRUE(tar.stat("DATA/levels/0001.LVL", &st));
    EXPECT_EQ(st.isDirectory, 0);
    EXPECT_EQ(st.inArchive, 1);
    EXPECT_EQ(st.size, 27u);
    EXPECT_EQ(st.modificationTime, 1714979290);
    std::vector<std::string> got;
    EXPECT_TRUE(tar.enumerate("data/levels", collect, &got));
    EXPECT_EQ(got, (std::vector<std::string>{"0001.lvl"}));
}

TEST_F(TarTest, StreamReadsStayInsideTheData)
{
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open(fixture("prefix.tar").c_str(), 0, nullptr), K_RES_OK);
    const std::string data = "<Level id=\"1\" moves=\"20\"/>\n";  // 27 bytes
    struct Case {
        std::int64_t start;
        std::int64_t count;
        std::int64_t result;
        std::int64_t endPosition;
        std::string bytes;  // '.' marks a byte left untouched
    } cases[] = {
        {22, 10, 5, 32, data.substr(22) + "....."},
        {-2, 4, 2, 2, std::string("\0\0", 2) + "<L"},
        {-9, 4, 0, -5, "...."},
        {40, 3, 0, 43, "..."},
    };
    // From 22, 5 of 10 bytes exist, yet the position moves the full 10, to 32. From -2, two zeros
    // stand for the bytes before the data, and only the 2 real ones are counted. From -9 and from
    // 40 nothing overlaps: the buffer stays untouched and the position still moves, to -5 and 43.
    for (const Case& c : cases) {
        std::unique_ptr<KResourceFile> f(tar.openFile("data/levels/0001.lvl"));
        ASSERT_NE(f, nullptr);
        f->seek(c.start, 0);
        std::string out(static_cast<std::size_t>(c.count), '.');
        EXPECT_EQ(f->read(out.data(), c.count), c.result) << c.start;
        EXPECT_EQ(f->tell(), c.endPosition) << c.start;
        EXPECT_EQ(out, c.bytes) << c.start;
    }
}

TEST_F(TarTest, AnyFileMountsAndAMissingOneDoesNot)
{
    writeFile(m_game + "/plain.txt", "not an archive");
    KResourceArchiveTar tar;
    // Success from open does not mean that the file is a tar: these 14 bytes are too short for one
    // 512-byte header and still mount.
    EXPECT_EQ(tar.open((m_game + "/plain.txt").c_str(), 0, nullptr), K_RES_OK);
    KResourceArchiveTar missing;
    EXPECT_EQ(missing.open((m_game + "/missing.tar").c_str(), 0, nullptr), K_RES_NOT_FOUND);
}

TEST_F(TarTest, ASizeThatCannotBeReadEndsTheScan)
{
    std::string bytes = readFile(fixture("prefix.tar"));
    // Offset 124 is where the size field of a tar header starts. Without a usable size the next
    // header cannot be located, so the scan has to stop.
    bytes[124] = '\xFF';  // base-256 negative size
    writeFile(m_game + "/bad.tar", bytes);
    KResourceArchiveTar tar;
    EXPECT_EQ(tar.open((m_game + "/bad.tar").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_NE(log().find("seems to be invalid, WARNING"), std::string::npos);
}

// A 2 KiB archive whose header claims 8 GiB of data: the entry is refused
// when the archive is opened, so no load tries to allocate its size.
TEST_F(TarTest, ASizeBeyondTheArchiveIsRefused)
{
    std::string bytes = readFile(fixture("prefix.tar"));
    ASSERT_EQ(bytes.size(), 2048u);
    // Eleven octal sevens are 8^11 - 1 = 8589934591, the number the log must show. The twelfth
    // byte of the field stays as it was.
    std::memcpy(&bytes[124], "77777777777", 11);
    writeFile(m_game + "/huge.tar", bytes);
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open((m_game + "/huge.tar").c_str(), 0, nullptr), K_RES_OK);
    KResourceStat st;
    EXPECT_FALSE(tar.stat("data/levels/0001.lvl", &st));
    EXPECT_EQ(std::unique_ptr<KResourceFile>(tar.openFile("data/levels/0001.lvl")), nullptr);
    EXPECT_NE(log().find("entry 'data/levels/0001.lvl' claims 8589934591 bytes"), std::string::npos) << log();

    // Data that ends exactly at the end of the file (no padding) is kept.
    std::string exact = readFile(fixture("prefix.tar")).substr(0, 512 + 27);
    // 512 bytes of header and 27 of data make 539: what must fit in the file is the data, not its
    // padded block.
    writeFile(m_game + "/exact.tar", exact);
    KResourceArchiveTar exactTar;
    ASSERT_EQ(exactTar.open((m_game + "/exact.tar").c_str(), 0, nullptr), K_RES_OK);
    EXPECT_TRUE(exactTar.stat("data/levels/0001.lvl", &st));
    EXPECT_EQ(st.size, 27u);
}

TEST_F(TarTest, SeeksNearThe64BitLimit)
{
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open(fixture("prefix.tar").c_str(), 0, nullptr), K_RES_OK);
    std::unique_ptr<KResourceFile> f(tar.openFile("data/levels/0001.lvl"));
    ASSERT_NE(f, nullptr);
    expectPositionLimits(f.get());
}

// Archivers write folder entries as "name/"; asked for by its plain name the
// folder is found too, but a file never stands in for one.
TEST_F(TarTest, AFolderEntryIsFoundByItsPlainName)
{
    const std::vector<uint8_t> bytes =
        testsupport::MakeTar({{"levels/", {}}, {"levels/0001.lvl", {'1'}}, {"notes", {'n'}}});
    const std::string path = m_root / "folders.tar";
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    KResourceArchiveTar tar;
    ASSERT_EQ(tar.open(path.c_str(), 0, nullptr), K_RES_OK);
    struct Case {
        const char* name;
        bool found;
        int directory;
    };
    // "notes/" asks for a folder but the entry is a file, so it is not found. "level" is just the
    // start of a stored name, and the empty name matches nothing.
    const Case cases[] = {{"levels", true, 1}, {"LEVELS", true, 1},  {"levels/", true, 1},
                          {"notes", true, 0},  {"notes/", false, 0}, {"levels/0001.lvl/", false, 0},
                          {"level", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KResourceStat st{};
        ASSERT_EQ(tar.stat(c.name, &st), c.found);
        if (c.found) {
            EXPECT_EQ(st.isDirectory, c.directory);
        }
    }
}
