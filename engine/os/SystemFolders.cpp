// Well-known folders: the game folder, the app-data and user-data folders,
// the fonts folder, and the user's name.

#include "engine/os/KSystem.h"
#include "engine/os/SystemInternal.h"
#include "engine/system/KLog.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards the two remembered folders below. It is not recursive, so code that holds it must not
// call getGameFolder or getUserDataFolder.
std::mutex g_folderLock;
KString g_gameFolder;
KString g_userDataFolder;

std::string executableFolder()
{
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminator and cuts silently, so a result that fills the buffer is treated
    // as cut and rejected.
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // An executable directly in the root keeps "/", which would otherwise become an empty path.
    path.resize(slash == 0 ? 1 : slash);
    return path;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    // A relative HOME is ignored, since the result would depend on the current directory; the user
    // database is asked instead.
    if (home && *home == '/')
        return home;
    passwd pw{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, hence the check of
    // found. The strings lie in the local buffer and are copied into the returned string.
    if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// Rejecting slashes, "." and ".." keeps the joined path from leading outside the app-data folder.
bool isSingleComponent(const char* name)
{
    return name && *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

}  // namespace

namespace KSystem {

KString getGameFolder()
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    // An empty result is not remembered as final: the next call looks the folder up again.
    if (g_gameFolder.empty())
        g_gameFolder = executableFolder();
    return g_gameFolder;
}

KString getAppDataFolder()
{
    std::string folder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        folder = xdg;
    } else {
        std::string home = homeFolder();
        if (!home.empty())
            folder = home + "/.local/share";
    }
    // Trailing slashes go, but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || !makeFolders(folder, 0700))
        return getGameFolder();
    return folder;
}

KString openUserDataFolder(const char* company, const char* title)
{
    if (!isSingleComponent(company) || !isSingleComponent(title)) {
        KLog::print("System: bad user-data folder name '%s/%s'", company ? company : "", title ? title : "");
        return {};
    }
    std::string folder = getAppDataFolder() + "/" + company + "/" + title;
    if (!makeFolders(folder, 0700)) {
        KLog::print("System: cannot create user-data folder '%s'", folder.c_str());
        return {};
    }
    folder += '/';
    // Locked only now, because getAppDataFolder may fall back to getGameFolder, which takes the
    // same lock. A failure above leaves the previously remembered folder in place.
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_userDataFolder = folder;
    return g_userDataFolder;
}

KString getUserDataFolder()
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    return g_userDataFolder;
}

KString getFontsFolder()
{
    return "/usr/share/fonts/truetype/";
}

KString getUserName()
{
    passwd pw{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

}  // namespace KSystem
