/*
 * Looks up, reads, lists and saves files through the resource loader, using real folders and a zip
 * archive. Tests put files into the game folder or let the loader save them, then check both the
 * loader's answers and the disk. Whether a save is allowed depends on the target folder and on the
 * developer-mode switch, which the last test goes through in pairs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/files/KResourceFile.h"
#include "sources/opal/core/ResourceLoader.h"
#include "tests/engine/files/FilesTestSupport.h"

using namespace files_test;
using Opal::ResourceLoader;

namespace {
class ResourceLoaderTest : public ResourceTest {};
}  // namespace

TEST_F(ResourceLoaderTest, StatusOfFilesAndFolders)
{
    writeFile(m_game + "/levels/0001.lvl", "level");
    ASSERT_TRUE(ResourceLoader::AddArchive(fixture("nofolders.zip").c_str(), nullptr));
    struct Case {
        const char* path;
        // The answers are numbers, not flags: 2 for something in the game folder, 1 for something
        // in the added archive and 0 for nothing. A folder is not a file here, and its size is 0.
        int exists;
        int isDirectory;
        std::uint64_t size;
    } cases[] = {
        {"levels/0001.lvl", 2, 0, 5}, {"levels", 0, 2, 0}, {"a/b/c.txt", 1, 0, 12}, {"a/b", 0, 1, 0},
        {"missing", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourceLoader::FileExists(c.path), c.exists) << c.path;
        EXPECT_EQ(ResourceLoader::IsDirectory(c.path), c.isDirectory) << c.path;
        EXPECT_EQ(ResourceLoader::GetFileSize(c.path), c.size) << c.path;
    }
    // An archive is removed by the path it was added with. The second removal finds nothing and
    // returns false.
    EXPECT_TRUE(ResourceLoader::RemoveArchive(fixture("nofolders.zip").c_str()));
    EXPECT_FALSE(ResourceLoader::RemoveArchive(fixture("nofolders.zip").c_str()));
    EXPECT_FALSE(ResourceLoader::AddArchive((m_game + "/none.pak").c_str(), nullptr));
}

TEST_F(ResourceLoaderTest, LoadAndOpen)
{
    writeFile(m_game + "/a.txt", "abc");
    unsigned char* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(ResourceLoader::LoadFile("a.txt", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "abc");
    // The loaded array belongs to the caller, who frees it with delete[].
    delete[] data;
    EXPECT_FALSE(ResourceLoader::LoadFile("b.txt", &data, &size));
    // A failed load sets the pointer to null, so the address freed above does not stay in it.
    EXPECT_EQ(data, nullptr);
    // The opened file belongs to the caller as well, and the unique_ptr deletes it.
    std::unique_ptr<KResourceFile> f(ResourceLoader::OpenFile("a.txt"));
    ASSERT_NE(f, nullptr);
    char c = 0;
    EXPECT_EQ(f->read(&c, 1), 1);
    EXPECT_EQ(c, 'a');
}

TEST_F(ResourceLoaderTest, EnumerateFolderListsFilesOnly)
{
    writeFile(m_game + "/levels/1.lvl", "1");
    writeFile(m_game + "/levels/2.lvl", "2");
    writeFile(m_game + "/levels/sub/3.lvl", "3");
    std::set<std::string> names;
    ResourceLoader::EnumerateFolder("levels", [&](const KString& name) { names.insert(name); });
    // Names come without their folder, and neither the subfolder nor the file inside it is listed.
    EXPECT_EQ(names, (std::set<std::string>{"1.lvl", "2.lvl"}));
    names.clear();
    // A path that climbs out of the game folder lists nothing.
    ResourceLoader::EnumerateFolder("../", [&](const KString& name) { names.insert(name); });
    EXPECT_TRUE(names.empty());
}

TEST_F(ResourceLoaderTest, SaveFileCreatesFoldersBelowTheUserDataFolder)
{
    std::string path = m_user + "/profiles/slot1/profile.dat";
    ASSERT_TRUE(ResourceLoader::SaveFile(path.c_str(), "v1", 2));
    EXPECT_EQ(readFile(path), "v1");
    ASSERT_TRUE(ResourceLoader::SaveFile(path.c_str(), "version 2", 9));
    EXPECT_EQ(readFile(path), "version 2");
    // Null data with size 0 is a valid save: it leaves an empty file and does not delete it.
    ASSERT_TRUE(ResourceLoader::SaveFile(path.c_str(), nullptr, 0));
    EXPECT_EQ(readFile(path), "");
    EXPECT_NE(log().find("Opal::ResourceLoader::SaveFile '" + path + "'"), std::string::npos);
    // Only the target is left in the folder: no temporary file remains.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(m_user + "/profiles/slot1")) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST_F(ResourceLoaderTest, SaveFileStaysInsideItsRoots)
{
    struct Case {
        std::string path;
        bool developerMode;
        bool saved;
        std::string written;  // where the bytes land when saved
    } cases[] = {
        {m_user + "/../evil", false, false, m_root.path() + "/evil"},
        {"../evil", true, false, m_root.path() + "/evil"},
        {m_root.path() + "/evil", false, false, m_root.path() + "/evil"},
        {"C:\\evil", true, false, m_game + "/C:/evil"},
        {m_game + "/levels/0001.lvl", false, false, m_game + "/levels/0001.lvl"},
        {m_game + "/levels/0001.lvl", true, true, m_game + "/levels/0001.lvl"},
        {"levels\\0002.lvl", true, true, m_game + "/levels/0002.lvl"},
        {"levels/0003.lvl", false, false, m_game + "/levels/0003.lvl"},
    };
    for (const Case& c : cases) {
        // Developer mode opens the game folder for saving, and relative paths land there. It does
        // not open paths with .. or a drive letter.
        KPathRules::setDeveloperMode(c.developerMode);
        EXPECT_EQ(ResourceLoader::SaveFile(c.path.c_str(), "x", 1), c.saved) << c.path;
        // The refused save of levels/0001.lvl has to come before the accepted one, which leaves
        // the file behind for this check to find.
        EXPECT_EQ(std::filesystem::exists(c.written), c.saved) << c.path;
    }
    EXPECT_NE(log().find("Opal::ResourceLoader::Can't save file '../evil'"), std::string::npos);
}
