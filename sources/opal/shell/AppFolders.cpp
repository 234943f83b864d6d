#include "sources/opal/shell/AppFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/files/FileUtils.h"

namespace Opal {

namespace {

std::mutex g_lock;  // guards the names and the alias map
KString g_company = "Dovang";
KString g_title = "Dovang App";
std::map<std::string, KString> g_aliases;

}  // namespace

KString CleanFolderName(const KString& name)
{
    std::string out;
    for (char c : std::string(name.c_str()))
        if (c != ':' && c != '/' && c != '\\')
            out += c;
    return KString(out.c_str());
}

namespace {

// The number of "image<digits>.png"; -1 for any other name.
long ScreenshotNumber(const char* name)
{
    std::string s(name);
    const std::string head = "image", tail = ".png";
    if (s.size() <= head.size() + tail.size() || s.compare(0, head.size(), head) != 0 ||
        s.compare(s.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string digits = s.substr(head.size(), s.size() - head.size() - tail.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(digits);
}

bool RaiseNext(const char* name, bool isDirectory, void* userData)
{
    long* next = static_cast<long*>(userData);
    const long number = isDirectory ? -1 : ScreenshotNumber(name);
    if (number >= 0 && number + 1 > *next)
        *next = number + 1;
    return true;
}

}  // namespace

void SetAppFolderNames(const KString& company, const KString& title)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_company = company;
    g_title = title;
}

KString GetGameFolder()
{
    const KString folder = KSystem::getGameFolder();
    return folder.empty() ? KString() : folder + "/";
}

KString GetUserDataFolder()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return KSystem::getAppDataFolder() + "/" + CleanFolderName(g_company) + "/" + CleanFolderName(g_title) + "/";
}

KString ResolveFolderAlias(const KString& alias, const KString& fallback)
{
    if (KString::compareNoCaseAscii(alias.c_str(), "APP_DATA") == 0)
        return GetGameFolder();
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_aliases.find(alias.c_str());
    return it != g_aliases.end() ? it->second : fallback;
}

void SetFolderAlias(const KString& alias, const KString& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_aliases[alias.c_str()] = folder;
}

bool RemoveFile(const KString& path)
{
    return KSystem::deleteFile(path.c_str());
}

bool RenameFile(const KString& from, const KString& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

KString ReserveScreenshotPath(const KString& folder)
{
    std::string dir(folder.c_str());
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    (void)CreateDirectories(KString(dir.c_str()));  // a failure shows at the open below
    long next = 0;
    KSystem::enumerateFolder(dir.c_str(), &RaiseNext, &next);
    // A file made by another taker between the scan and the open moves us on.
    for (int attempt = 0; attempt < 100; ++attempt, ++next) {
        char name[32];
        std::snprintf(name, sizeof name, "image%02ld.png", next);
        const std::string path = dir + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return KString(path.c_str());
        }
        if (errno != EEXIST)
            break;
    }
    KLog::print("ERROR: Opal::TakeScreenshot: no screenshot file can be made in '%s'", dir.c_str());
    return KString();
}

}  // namespace Opal
