/*
 * Saves buffers to disk and loads them back inside a throwaway folder. Each test builds its paths
 * there, writes through the save call or a plain stream, then checks size, positions and content
 * after the load. The folder is registered as the user-data folder before each test and
 * unregistered afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/files/KPathRules.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/temp/TempFolder.h"

namespace {

using Opal::Buffer;

// A temporary user-data folder that saves may write to.
class BufferFile : public testing::Test {
protected:
    void SetUp() override { KPathRules::setUserDataFolder(m_folder.c_str()); }
    void TearDown() override { KPathRules::setUserDataFolder(""); }
    std::string path(const char* name) const { return m_folder / name; }

    TempFolder m_folder{"buffer"};
};

TEST_F(BufferFile, SaveThenLoadRestoresTheBytesAndRewinds)
{
    Buffer out;
    out.WriteInt32(0x01020304);
    out.WriteString("profile");
    const std::string file = path("sub/folder/profile.dat");
    ASSERT_TRUE(Opal::SaveBufferToFile(file.c_str(), out));

    Buffer in;
    // One byte written and read moves both positions off zero, so the checks below show that
    // loading replaces old content and rewinds.
    in.WriteByte(0xEE);
    in.ReadByte();
    ASSERT_TRUE(Opal::LoadFileToBuffer(file.c_str(), in));
    EXPECT_EQ(in.GetReadPosition(), 0);
    EXPECT_EQ(in.GetWritePosition(), 0);
    EXPECT_EQ(in.GetDataSize(), out.GetDataSize());
    EXPECT_EQ(in.ReadInt32(), 0x01020304);
    EXPECT_EQ(in.ReadString(), "profile");
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(BufferFile, MissingOrEmptyFileLeavesTheBufferAsItWas)
{
    std::ofstream(path("empty.dat")).close();
    Buffer empty;
    // Saving an empty buffer succeeds, yet loading the result fails just like a missing file.
    ASSERT_TRUE(Opal::SaveBufferToFile(path("saved-empty.dat").c_str(), empty));
    for (const char* name : {"empty.dat", "saved-empty.dat", "missing.dat"}) {
        Buffer b;
        b.WriteInt16(7);
        EXPECT_FALSE(Opal::LoadFileToBuffer(path(name).c_str(), b)) << name;
        EXPECT_EQ(b.GetDataSize(), 2) << name;
        EXPECT_EQ(b.ReadInt16(), 7) << name;
    }
}

}  // namespace
