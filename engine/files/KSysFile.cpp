#include "engine/files/KSysFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/system/KLog.h"

namespace {
std::atomic<KSysFile::BeforeRenameHook> g_beforeRename{nullptr};

bool writeAll(int fd, const unsigned char* p, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary files are "." + name + ".tmp" + six characters from mkostemp, the
// name cut so that the whole fits the name limit. A save holds its temporary
// file locked until the rename, so a temporary file that can be locked was
// left by a save that died.
constexpr std::size_t kTempSuffixLength = 10;  // ".tmpXXXXXX"
constexpr std::size_t kTempRandomLength = 6;
// A file this new may belong to a save that has created it but not yet taken
// its lock.
constexpr time_t kStaleAfterSeconds = 2;

std::string tempPrefix(const std::string& name)
{
    const std::size_t room = NAME_MAX - 1 - kTempSuffixLength;
    std::string prefix(1, '.');
    prefix.append(name, 0, room);
    prefix += ".tmp";
    return prefix;
}

bool isTempOf(const char* entry, const std::string& prefix)
{
    if (std::strlen(entry) != prefix.size() + kTempRandomLength ||
        std::strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return false;
    for (const char* c = entry + prefix.size(); *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// Removes temporary files that saves of the same name left when they died.
void removeStaleTemps(const std::string& folder, const std::string& prefix)
{
    const std::string dirPath = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (dirent* e = ::readdir(dir)) {
        if (!isTempOf(e->d_name, prefix))
            continue;
        const std::string path = folder + e->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleAfterSeconds &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// The process's file-creation mask, read without changing it (umask() would
// set it, racing with other threads): "Umask:" of /proc/self/status, else the
// usual 022.
mode_t currentUmask()
{
    mode_t mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

// A new file gets what the user's umask allows of 0666; an existing one keeps
// its bits. Neither is left writable by others.
mode_t savedFileMode(const char* path)
{
    struct stat old;
    const mode_t mode = ::stat(path, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    return mode & ~mode_t(S_IWOTH);
}

bool refuseSave(const char* path, const char* why)
{
    KLog::print("KSysFile: cannot save '%s': %s", path, why);
    return false;
}

}  // namespace

std::FILE* KSysFile::open(const char* path, bool write)
{
    if (!path || !*path)
        return nullptr;
    return std::fopen(path, write ? "w+b" : "rb");
}

std::size_t KSysFile::read(std::FILE* f, void* buffer, std::size_t count)
{
    return f ? std::fread(buffer, 1, count, f) : 0;
}

std::size_t KSysFile::write(std::FILE* f, const void* buffer, std::size_t count)
{
    return f ? std::fwrite(buffer, 1, count, f) : 0;
}

int KSysFile::seek(std::FILE* f, std::int64_t offset, int whence)
{
    if (!f)
        return -1;
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return fseeko(f, static_cast<off_t>(offset), w) == 0 ? 0 : -1;
}

std::int64_t KSysFile::tell(std::FILE* f)
{
    return f ? static_cast<std::int64_t>(ftello(f)) : -1;
}

void KSysFile::close(std::FILE* f)
{
    if (f)
        std::fclose(f);
}

void KSysFile::setBeforeRenameHook(BeforeRenameHook hook)
{
    g_beforeRename.store(hook);
}

bool KSysFile::saveAtomic(const char* path, const void* data, std::size_t size)
{
    if (!path || !*path || (!data && size > 0))
        return false;
    std::string target(path);
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return refuseSave(path, "no file name");
    if (name.size() > NAME_MAX)
        return refuseSave(path, "name too long");
    const std::string prefix = tempPrefix(name);
    removeStaleTemps(folder, prefix);
    std::string temp = folder + prefix + "XXXXXX";

    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return refuseSave(path, std::strerror(errno));
    // Held until the descriptor closes (or the process dies): the mark of a
    // save in progress.
    ::flock(fd, LOCK_EX);
    bool ok = fchmod(fd, savedFileMode(path)) == 0;
    ok = ok && writeAll(fd, static_cast<const unsigned char*>(data), size);
    ok = ok && fsync(fd) == 0;
    if (ok) {
        if (BeforeRenameHook hook = g_beforeRename.load())
            hook(temp.c_str());
        ok = ::rename(temp.c_str(), path) == 0;
    }
    const int error = errno;
    // The data reached the disk (fsync) before the rename: a late error of
    // close changes nothing about the file.
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        return refuseSave(path, std::strerror(error));
    }
    // Make the rename itself durable.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}
