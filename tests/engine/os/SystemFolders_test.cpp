/*
 * Checks where KSystem places user data and where it finds the game and the fonts. HOME and
 * XDG_DATA_HOME are pointed into a temporary folder, getAppDataFolder picks and creates the base,
 * and openUserDataFolder adds the company and title folders below it. The folder opened last is
 * kept for the process and returned by getUserDataFolder.
 */
#include "engine/os/KSystem.h"
#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The mask also keeps the set-id and sticky bits, so an exact comparison notices them. A path that
// cannot be read gives 0.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SystemFolders, AppDataFolderFollowsXdgThenHome)
{
    TempFolder tmp;
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::string expected;
    };
    // nullopt leaves the variable unset while an empty string sets it to nothing; both lead to the
    // folder under HOME, as does a relative path.
    const Case cases[] = {
        {"XDG_DATA_HOME", tmp / "data", tmp / "data"},
        {"trailing slash dropped", tmp / "data2/", tmp / "data2"},
        {"unset gives ~/.local/share", std::nullopt, tmp / "home/.local/share"},
        {"empty gives ~/.local/share", std::string(), tmp / "home/.local/share"},
        {"relative is ignored", std::string("rel/data"), tmp / "home/.local/share"},
    };
    ScopedEnv home("HOME", (tmp / "home").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        EXPECT_EQ(std::string(KSystem::getAppDataFolder()), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
    // The parent folders created on the way must be private too, not just the last one.
    EXPECT_EQ(modeOf(tmp / "home/.local"), 0700u);
}

TEST(SystemFolders, UserDataFolderIsPrivate)
{
    TempFolder tmp;
    ScopedEnv xdg("XDG_DATA_HOME", (tmp / "data").c_str());
    KString folder = KSystem::openUserDataFolder("Acme", "Veltra Test");
    EXPECT_EQ(std::string(folder), tmp / "data/Acme/Veltra Test/");
    EXPECT_EQ(std::string(KSystem::getUserDataFolder()), std::string(folder));
    EXPECT_EQ(modeOf(tmp / "data/Acme"), 0700u);
    EXPECT_EQ(modeOf(tmp / "data/Acme/Veltra Test"), 0700u);

    // Names that could lead outside the data folder, and empty or null names, give an empty
    // result.
    for (auto [company, title] :
         {std::pair<const char*, const char*>{"..", "x"}, {"a/b", "x"}, {"Acme", ""}, {nullptr, "x"}}) {
        SCOPED_TRACE(std::string(company ? company : "(null)") + "/" + title);
        EXPECT_TRUE(KSystem::openUserDataFolder(company, title).empty());
    }
    // A refused call leaves the folder opened before in place.
    EXPECT_EQ(std::string(KSystem::getUserDataFolder()), std::string(folder));
}

TEST(SystemFolders, GameAndFontsFolders)
{
    // This link leads to the running program; cutting at the last slash drops the file name and
    // the slash.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(std::string(KSystem::getGameFolder()), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(std::string(KSystem::getFontsFolder()), "/usr/share/fonts/truetype/");
}

TEST(SystemFolders, InstallDayFromFolderOrToday)
{
    TempFolder tmp;
    int today = KSystem::getCurrentDay();
    // One day of tolerance covers midnight passing between the two readings. The fallback cases
    // below return the current day itself.
    EXPECT_NEAR(KSystem::getInstallDay(tmp.path().c_str()), today, 1);
    EXPECT_EQ(KSystem::getInstallDay((tmp / "missing").c_str()), today);
    EXPECT_EQ(KSystem::getInstallDay(nullptr), today);
}

}  // namespace
