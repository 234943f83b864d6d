#include "sources/opal/shell/AppFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "engine/files/FileUtils.h"
#include "engine/files/KPathRules.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"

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

namespace {

// Copies `from` to a new file `to` (which must not exist) and makes its bytes
// durable; a partial copy is removed. Used when a rename would cross file
// systems.
bool CopyDurably(const char* from, const char* to)
{
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(to);
    return ok;
}

}  // namespace

bool RenameFile(const KString& from, const KString& to)
{
    const char* source = from.c_str();
    const char* target = to.c_str();
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST) {
        KLog::print("Opal::RenameFile: '%s' not renamed: '%s' exists", source, target);
        return false;
    }
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system without the no-replace flag: a hard link fails on an
        // existing target just the same, then the old name goes.
        if (::link(source, target) != 0) {
            KLog::print("Opal::RenameFile: '%s' not renamed to '%s' (errno %d)", source, target, errno);
            return false;
        }
        if (::unlink(source) != 0)
            KLog::print("Opal::RenameFile: '%s' stays as a second name of '%s'", source, target);
        return true;
    }
    if (error == EXDEV) {
        // Another file system: a durable copy under the new name, then the
        // old name goes. A kill in between leaves both (never neither).
        if (!CopyDurably(source, target)) {
            KLog::print("Opal::RenameFile: '%s' not copied to '%s'", source, target);
            return false;
        }
        if (::unlink(source) != 0)
            KLog::print("Opal::RenameFile: '%s' copied to '%s' but not removed", source, target);
        return true;
    }
    KLog::print("Opal::RenameFile: '%s' not renamed to '%s' (errno %d)", source, target, error);
    return false;
}

KString ReserveScreenshotPath(const KString& folder)
{
    std::string dir(folder.c_str());
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    // The folder obeys the rules of every writer: a "screenshots" entry that
    // is a link leading out of the user-data folder is refused (the rules
    // log why).
    if (KPathRules::resolveWrite((dir + "image00.png").c_str()).empty()) {
        KLog::print("ERROR: Opal::TakeScreenshot: no screenshot file can be made in '%s'", dir.c_str());
        return KString();
    }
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
