#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "game/profile/Profile.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

using namespace profile_test;

namespace {

// The golden files are what make_profiles.py writes from the layout alone: the
// game writes the same bytes for the same values and reads them back.
TEST(Profile, WritesAndReadsTheGoldenFiles)
{
    const Profile empty;
    EXPECT_EQ(WriteBytes(empty), readFile(Fixture("empty.profile")));
    EXPECT_EQ(WriteBytes(empty).size(), 33u);

    Profile filled;
    FillAsGolden(filled);
    EXPECT_EQ(WriteBytes(filled), readFile(Fixture("filled.profile")));

    Profile read;
    ASSERT_TRUE(read.Load(Fixture("filled.profile").c_str()));
    EXPECT_EQ(read.GetString("USER_ID", ""), kFilledUserId);
    EXPECT_EQ(read.GetInt("coins", 0), 1234);
    EXPECT_EQ(read.GetInt("BonusBomb1", 0), 2147483647);
    EXPECT_EQ(read.GetInt("bonushammer", 0), -1);
    EXPECT_EQ(BlobText(read.GetBlob("gameSave")).size(), 40u);
    EXPECT_FALSE(read.HasBlob("Town1"));
    ASSERT_NE(read.GetBlob("Town1"), nullptr) << "an empty blob is still a key";
    EXPECT_EQ(read.GetBlob("Town1")->GetDataSize(), 0);
    EXPECT_EQ(WriteBytes(read), readFile(Fixture("filled.profile")));

    Profile none;
    ASSERT_TRUE(none.Load(Fixture("empty.profile").c_str()));
    EXPECT_TRUE(none.Texts().empty() && none.Integers().empty() && none.Blobs().empty());
}

// Keys and values outside ASCII, zero bytes and 4-byte characters come back
// unchanged through a file.
TEST(Profile, NonAsciiKeysAndValuesRoundTrip)
{
    TempFolder dir{"profile"};
    const std::string path = dir / "p.profile";
    const std::string key =
        "Gr\xC3\xB6\xC3\x9F"
        "e";
    const std::string text = std::string("a\0b \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF", 16);
    Profile p;
    ASSERT_TRUE(p.SetString(key, text));
    ASSERT_TRUE(p.SetInt(std::string("k\0ey", 4), 7));
    ASSERT_TRUE(p.SetInt(std::string("k\0ez", 4), 8));
    ASSERT_TRUE(p.Save(path.c_str()));
    Profile q;
    ASSERT_TRUE(q.Load(path.c_str()));
    EXPECT_EQ(std::string(q.GetString(key, "")), text);
    EXPECT_EQ(q.GetInt(std::string("k\0ey", 4), 0), 7);
    EXPECT_EQ(q.GetInt(std::string("K\0EZ", 4), 0), 8);
}

// "coins" and "COINS" are one key, stored under the first spelling.
TEST(Profile, KeysKeepTheirFirstSpelling)
{
    Profile p;
    ASSERT_TRUE(p.SetInt("coins", 1));
    ASSERT_TRUE(p.SetInt("COINS", 2));
    ASSERT_TRUE(p.SetString("Name", "a"));
    ASSERT_TRUE(p.SetString("nAME", "b"));
    ASSERT_EQ(p.Integers().size(), 1u);
    EXPECT_EQ(p.Integers().begin()->first, "coins");
    EXPECT_EQ(p.GetInt("Coins", 0), 2);
    EXPECT_EQ(p.Texts().begin()->first, "Name");

    Profile q;
    ASSERT_TRUE(ReadBytes(q, WriteBytes(p)));
    ASSERT_EQ(q.Integers().size(), 1u);
    EXPECT_EQ(q.Integers().begin()->first, "coins");
    EXPECT_EQ(q.GetInt("coins", 0), 2);
}

// A file that repeats a key in another case keeps the first spelling with
// the last value.
TEST(Profile, ARepeatedKeyInAFileKeepsTheLastValue)
{
    Bytes body;
    body.U8(1).I32(0).I32(0).I32(2).Key("coins").I32(1).Key("COINS").I32(2).I32(0).I32(0);
    Profile p;
    ASSERT_TRUE(ReadBytes(p, FrameBody(body.data)));
    ASSERT_EQ(p.Integers().size(), 1u);
    EXPECT_EQ(p.Integers().begin()->first, "coins");
    EXPECT_EQ(p.GetInt("coins", 0), 2);
}

// Any flipped byte is refused with the line of the field it hit, and the
// profile in memory stays as it was.
TEST(Profile, AFlippedByteIsRefusedAndChangesNothing)
{
    const std::string good = readFile(Fixture("filled.profile"));
    ASSERT_GT(good.size(), 12u);
    for (std::size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x20);
        testsupport::LogCapture log;
        Profile p;
        ASSERT_TRUE(p.SetInt("kept", 9));
        EXPECT_FALSE(ReadBytes(p, bad));
        const char* line = at < 4 ? "wrong header 'test'" : at < 8 ? "wrong length 'test'" : "wrong checksum 'test'";
        EXPECT_TRUE(log.contains(std::string("Profile::Load: ERROR : ") + line)) << log.text();
        EXPECT_EQ(p.GetInt("kept", 0), 9);
        EXPECT_EQ(p.Integers().size(), 1u);
    }
}

// Every truncation and an extension of a good file are refused cleanly.
TEST(Profile, CutOrExtendedFilesAreRefused)
{
    const std::string good = readFile(Fixture("filled.profile"));
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        testsupport::LogCapture log;
        Profile p;
        EXPECT_FALSE(ReadBytes(p, good.substr(0, size)));
        if (size <= 4) {
            EXPECT_TRUE(log.contains("Profile::Load: ERROR : can't load profile 'test'"));
        }
    }
    Profile p;
    EXPECT_FALSE(ReadBytes(p, good + "x"));
}

// Bodies that pass the checksum but announce more than they hold, or hold
// what we never write, are refused whole: nothing of them is kept.
TEST(Profile, MalformedBodiesAreRefusedWhole)
{
    const auto head = [] { return Bytes().U8(1).I32(0); };
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"version 2", Bytes().U8(2).I32(0).I32(0).I32(0).I32(0).I32(0).data},
        {"huge text count", head().I32(0x7FFFFFFF).I32(0).I32(0).I32(0).data},
        {"negative text count", head().I32(-1).I32(0).I32(0).I32(0).data},
        {"text count past the end", head().I32(3).Key("a").U16(1).Raw("x").I32(0).I32(0).I32(0).data},
        {"key length past the end", head().I32(1).U16(60000).Raw("ab").data},
        {"more characters than bytes", head().I32(1).Key("a").U16(9).Raw("xy").I32(0).I32(0).I32(0).data},
        {"character cut short", head().I32(1).Key("a").U16(1).Raw("\xE2\x82").data},
        {"malformed character", head().I32(1).Key("a").U16(1).Raw("\xFF").I32(0).I32(0).I32(0).data},
        {"surrogate", head().I32(1).Key("a").U16(1).Raw("\xED\xA0\x80").I32(0).I32(0).I32(0).data},
        {"overlong", head().I32(1).Key("a").U16(1).Raw("\xC0\xAF").I32(0).I32(0).I32(0).data},
        {"above U+10FFFF", head().I32(1).Key("a").U16(1).Raw("\xF4\x90\x80\x80").I32(0).I32(0).I32(0).data},
        {"huge integer count", head().I32(0).I32(0x10000000).Key("a").I32(1).I32(0).I32(0).data},
        {"integer cut short", head().I32(0).I32(1).Key("a").U16(7).data},
        {"huge blob count", head().I32(0).I32(0).I32(0x7FFFFFF0).I32(0).data},
        {"blob longer than the file", head().I32(0).I32(0).I32(1).Key("b").I32(0x7FFFFFFF).Raw("xyz").I32(0).data},
        {"negative blob length", head().I32(0).I32(0).I32(1).Key("b").I32(-4).Raw("xyzw").I32(0).data},
        {"missing blob count", head().I32(0).I32(1).Key("a").I32(5).data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        Profile p;
        ASSERT_TRUE(p.SetInt("kept", 1));
        const std::string file = FrameBody(c.body);
        EXPECT_FALSE(ReadBytes(p, file));
        EXPECT_TRUE(log.contains("Profile::Load: ERROR : wrong")) << log.text();
        EXPECT_EQ(p.Integers().size(), 1u);
        EXPECT_EQ(p.GetInt("kept", 0), 1);
    }
}

// The writer never writes what the reader refuses: texts that are not
// well-formed UTF-8 or too long, and keys too long, are refused when set.
TEST(Profile, ValuesThatCannotBeStoredWholeAreRefusedWhenSet)
{
    testsupport::LogCapture log;
    Profile p;
    ASSERT_TRUE(p.SetString("name", "old"));
    EXPECT_FALSE(p.SetString("name", "bad \xFF byte"));
    EXPECT_FALSE(p.SetString("name", "\xED\xA0\x80"));
    EXPECT_FALSE(p.SetString("name", KString(std::string(65536, 'x'))));
    EXPECT_EQ(std::string(p.GetString("name", "")), "old");
    EXPECT_TRUE(log.contains("is not well-formed UTF-8, not stored"));
    EXPECT_TRUE(log.contains("has 65536 characters, more than 65535, not stored"));

    const std::string longKey(65536, 'k');
    EXPECT_FALSE(p.SetInt(longKey, 1));
    EXPECT_FALSE(p.SetString(longKey, "x"));
    EXPECT_FALSE(p.SetBlob(longKey, nullptr));
    EXPECT_TRUE(log.contains("key of 65536 bytes is longer than 65535, not stored"));

    // The largest of each fits and comes back.
    std::string widest;
    for (int i = 0; i < 65535; ++i)
        widest += "\xE2\x82\xAC";
    ASSERT_TRUE(p.SetString("widest", widest));
    ASSERT_TRUE(p.SetInt(std::string(65535, 'k'), 3));
    Profile q;
    ASSERT_TRUE(ReadBytes(q, WriteBytes(p)));
    EXPECT_EQ(std::string(q.GetString("widest", "")), widest);
    EXPECT_EQ(q.GetInt(std::string(65535, 'K'), 0), 3);
}

// Blobs: copies in, the stored buffer out (rewound), an empty blob for none.
TEST(Profile, BlobsAreCopiedAndClearedToEmpty)
{
    Profile p;
    Opal::Buffer source = BufferOf("abc");
    ASSERT_TRUE(p.SetBlob("b", &source));
    source.WriteByte('d');
    EXPECT_EQ(BlobText(p.GetBlob("b")), "abc");
    Opal::Buffer* stored = p.GetBlob("b");
    stored->ReadByte();
    EXPECT_EQ(p.GetBlob("b")->ReadByte(), 'a') << "rewound";
    EXPECT_EQ(p.GetBlob("missing"), nullptr);
    EXPECT_FALSE(p.HasBlob("missing"));

    ASSERT_TRUE(p.SetBlob("b", nullptr));
    Profile q;
    ASSERT_TRUE(ReadBytes(q, WriteBytes(p)));
    EXPECT_FALSE(q.HasBlob("b"));
    ASSERT_NE(q.GetBlob("b"), nullptr);
    EXPECT_EQ(q.GetBlob("b")->GetDataSize(), 0);

    q.ClearBlobs();
    EXPECT_TRUE(q.Blobs().empty());
}

TEST(Profile, ScramblingTwiceRestoresTheBytes)
{
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    std::string copy = bytes;
    auto* p = reinterpret_cast<uint8_t*>(copy.data());
    Profile::Scramble(p, copy.size());
    EXPECT_NE(copy, bytes);
    // In two pieces, each with its offset, as one pass.
    Profile::Scramble(p, 100, 0);
    Profile::Scramble(p + 100, 200, 100);
    EXPECT_EQ(copy, bytes);
}

// The key is a setting: a file written under another key is refused, and
// only sixteen hex digits make a key.
TEST(Profile, FilesOfAnotherScrambleKeyAreRefused)
{
    Profile::ScrambleKey other{};
    ASSERT_TRUE(Profile::ParseScrambleKey("00112233445566Ff", other));
    EXPECT_EQ(other[7], 0xFF);
    Profile::ScrambleKey unchanged = other;
    for (const char* bad : {"", "0011223344556677a", "00112233445566", "001122334455667g", "0x11223344556677"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Profile::ParseScrambleKey(bad, unchanged));
        EXPECT_EQ(unchanged, other);
    }

    Profile p;
    ASSERT_TRUE(p.SetInt("coins", 5));
    Profile::SetScrambleKey(other);
    const std::string foreign = WriteBytes(p);
    Profile::SetScrambleKey(Profile::kDefaultScrambleKey);
    testsupport::LogCapture log;
    Profile q;
    EXPECT_FALSE(ReadBytes(q, foreign));
    EXPECT_TRUE(log.contains("wrong data 'test'"));
    EXPECT_NE(WriteBytes(p), foreign);
}

// Loading and saving through files: the designed log lines, the file
// written whole with the user's own permissions.
TEST(Profile, LoadAndSaveFiles)
{
    TempFolder dir{"profile"};
    testsupport::LogCapture log;
    Profile p;
    const std::string missing = dir / "missing.profile";
    EXPECT_FALSE(p.Load(missing.c_str()));
    EXPECT_TRUE(log.contains("Profile::Load: ERROR : can't load profile '" + missing + "'"));
    // A folder stands where the file should be.
    const std::string folder = dir / "folder.profile";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(p.Save(folder.c_str()));
    EXPECT_TRUE(log.contains("Profile::Save: ERROR : can't save profile '" + folder + "'"));

    const std::string path = dir / "p.profile";
    const mode_t before = umask(022);
    ASSERT_TRUE(p.SetInt("coins", 3));
    const bool saved = p.Save(path.c_str());
    umask(before);
    ASSERT_TRUE(saved);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    Profile q;
    ASSERT_TRUE(q.Load(path.c_str()));
    EXPECT_EQ(q.GetInt("coins", 0), 3);
}

}  // namespace
