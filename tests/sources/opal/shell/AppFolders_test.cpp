/*
 * Checks the folder, screenshot, file and random number helpers against real temporary folders.
 * Reserving a screenshot path creates the file as well, so the next call sees the number as taken.
 * Folder names, aliases, the user data folder rule and the random generator are process-wide
 * state, which is why several tests set a known value first or put one back at the end.
 */
#include "sources/opal/shell/AppFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// Makes an empty file, or empties one that exists. If it cannot be opened nothing is reported, and
// the test notices only through its later checks.
void Touch(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f)
        std::fclose(f);
}

TEST(AppFolders, UserDataFolderDropsSeparatorsFromTheNames)
{
    const TempFolder home("shell");
    const char* old = getenv("XDG_DATA_HOME");
    // Copied before setenv, because changing the environment can invalidate the pointer that
    // getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    Opal::SetAppFolderNames("A:B/C", "My\\Game");
    // The colon, slash and backslash are removed, not replaced: A:B/C becomes ABC, and each name
    // stays a single folder level.
    EXPECT_EQ(std::string(Opal::GetUserDataFolder().c_str()), home.path() + "/ABC/MyGame/");
    Opal::SetAppFolderNames("Dovang", "Dovang App");
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(AppFolders, AliasesResolve)
{
    // This alias resolves to the game folder, and the fallback x is ignored. A name without a
    // folder, like LEVELS before it is set, gives the fallback.
    EXPECT_EQ(Opal::ResolveFolderAlias("app_data", "x"), Opal::GetGameFolder());
    EXPECT_EQ(Opal::ResolveFolderAlias("LEVELS", "fallback"), "fallback");
    Opal::SetFolderAlias("LEVELS", "/tmp/levels/");
    EXPECT_EQ(Opal::ResolveFolderAlias("LEVELS", "fallback"), "/tmp/levels/");
}

TEST(AppFolders, ScreenshotNumbering)
{
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::string expected;
    };
    // The next number is the highest one present plus one, and gaps are not filled: 03 and 07 give
    // 08. Numbers are compared by value, so 100 beats 05 and gives 101, and two digits are only
    // the minimum width. A name without a number or with another extension does not count.
    const Case cases[] = {
        {"empty folder", {}, "image00.png"},
        {"after 07", {"image07.png", "image03.png", "notes.txt"}, "image08.png"},
        {"past two digits", {"image99.png"}, "image100.png"},
        {"three digits read", {"image100.png", "image05.png"}, "image101.png"},
        {"odd names ignored", {"imageXY.png", "image12.jpg", "image.png"}, "image00.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps the files of one from changing the numbering of the
        // next.
        const TempFolder folder;
        const std::string shots = folder.path() + "/screenshots";
        std::filesystem::create_directories(shots);
        for (const std::string& name : c.present)
            Touch(shots + "/" + name);
        const KString path = Opal::ReserveScreenshotPath(KString(shots.c_str()));
        EXPECT_EQ(std::string(path.c_str()), shots + "/" + c.expected);
        EXPECT_TRUE(std::filesystem::exists(path.c_str()));
    }
}

TEST(AppFolders, ScreenshotFolderIsCreatedAndTwoTakersGetTwoFiles)
{
    const TempFolder folder;
    const std::string shots = folder.path() + "/user/screenshots/";
    const KString first = Opal::ReserveScreenshotPath(KString(shots.c_str()));
    // The first call left image00.png on disk, and that file alone moves the second call on to 01.
    const KString second = Opal::ReserveScreenshotPath(KString(shots.c_str()));
    EXPECT_EQ(std::string(first.c_str()), shots + "image00.png");
    EXPECT_EQ(std::string(second.c_str()), shots + "image01.png");
}

TEST(AppFolders, AScreenshotsLinkLeadingOutOfTheUserDataFolderIsRefused)
{
    const TempFolder folder("shell");
    const std::string user = folder.path() + "/user";
    const std::string outside = folder.path() + "/outside";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, user + "/screenshots");
    // The target does not exist yet, which a symbolic link allows. It is created further down,
    // before the link is used.
    std::filesystem::create_directory_symlink(user + "/real", user + "/inside");
    KPathRules::setUserDataFolder(user.c_str());
    // Lifts the restriction even if a check ends the test early. It is declared after the folder,
    // so it runs before the folder is removed.
    struct Unconfine {
        ~Unconfine() { KPathRules::setUserDataFolder(""); }
    } unconfine;
    EXPECT_EQ(Opal::ReserveScreenshotPath(KString((user + "/screenshots").c_str())), "");
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing is made outside";
    // A link that stays inside is a folder like any other.
    std::filesystem::create_directories(user + "/real");
    // The returned path keeps the link's name and does not show the real folder behind it.
    EXPECT_EQ(std::string(Opal::ReserveScreenshotPath(KString((user + "/inside").c_str())).c_str()),
              user + "/inside/image00.png");
}

TEST(AppFolders, RemoveAndRename)
{
    const TempFolder folder;
    const std::string a = folder.path() + "/a", b = folder.path() + "/b";
    Touch(a);
    EXPECT_TRUE(Opal::RenameFile(a.c_str(), b.c_str()));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_TRUE(Opal::RemoveFile(b.c_str()));
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(Opal::RemoveFile(b.c_str()));
}

TEST(AppFolders, RenameNeverReplacesAnExistingFile)
{
    const TempFolder folder("shell");
    const std::string a = folder.path() + "/a", b = folder.path() + "/b";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // rename is tried.
    std::ofstream(a) << "first";
    std::ofstream(b) << "second";
    EXPECT_FALSE(Opal::RenameFile(a.c_str(), b.c_str()));
    std::ifstream kept(b);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_FALSE(Opal::RenameFile((folder.path() + "/missing").c_str(), (folder.path() + "/c").c_str()));
}

TEST(AppRandom, SeedZeroRepeatsAFreshStart)
{
    Opal::MersenneTwister fresh(Opal::MersenneTwister::kDefaultSeed);
    // Seed 0 stands for the default seed, so the shared generator has to give the same numbers as
    // a new one started with kDefaultSeed.
    Opal::OpalSRand(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Opal::OpalRand(), static_cast<int>(fresh.Next()));
    Opal::OpalSRand(0);
    const int first = Opal::OpalRand();
    // Seed 4357 starts the same sequence as seed 0.
    Opal::OpalSRand(4357);
    EXPECT_EQ(Opal::OpalRand(), first);
    // An upper limit of 0 gives 0. Otherwise the limit itself is excluded, so 6 gives 0 to 5.
    EXPECT_EQ(Opal::OpalRandInt(0), 0);
    const int n = Opal::OpalRandInt(6);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 6);
}

}  // namespace
