#include <gtest/gtest.h>

#include <string>

#include "engine/files/FileUtils.h"
#include "tests/engine/files/FilesTestSupport.h"

using namespace files_test;

TEST(FileUtils, SplittingPaths)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* dirWithSeparator;
        const char* name;
        const char* nameWithoutExt;
        const char* ext;
    } cases[] = {
        {"C:\\games/levels\\0001.lvl", "C:\\games/levels", "C:\\games/levels\\", "0001.lvl", "0001", "lvl"},
        {"dir/file.tar.gz", "dir", "dir/", "file.tar.gz", "file.tar", "gz"},
        {"plain", "", "", "plain", "plain", ""},
        {"my.dir/file", "my.dir", "my.dir/", "file", "file", "dir/file"},
        {"/abs/", "/abs", "/abs/", "", "", ""},
        {"", "", "", "", "", ""},
    };
    // The extension is what follows the last dot of the whole path, even a dot in a folder name:
    // "my.dir/file" gives "dir/file", while the name without extension stays "file".
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(Opal::GetFileDir(c.path, false)), c.dir) << c.path;
        EXPECT_EQ(std::string(Opal::GetFileDir(c.path, true)), c.dirWithSeparator) << c.path;
        EXPECT_EQ(std::string(Opal::GetFileName(c.path, false)), c.name) << c.path;
        EXPECT_EQ(std::string(Opal::GetFileName(c.path, true)), c.nameWithoutExt) << c.path;
        EXPECT_EQ(std::string(Opal::GetFileExt(c.path)), c.ext) << c.path;
    }
}

TEST(FileUtils, CreateDirectoriesMakesEveryLevel)
{
    TempFolder dir;
    std::string path = dir / "a/b\\c";
    // True means that something was created, so a caller must not take the false of a second call
    // for a missing folder.
    EXPECT_TRUE(Opal::CreateDirectories(path));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_FALSE(Opal::CreateDirectories(path)) << "it exists already";
}
