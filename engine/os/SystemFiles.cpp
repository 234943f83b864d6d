// Simple file-system operations on disk.

#include "engine/os/KSystem.h"
#include "engine/os/SystemInternal.h"
#include "engine/system/KLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take only part of the bytes, so the loop drops what was written and sends the rest. An
// interrupted call is repeated; any other error ends it with false.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

namespace KSystem {

bool createDirectory(const char* path)
{
    return path && *path && mkdir(path, 0755) == 0;
}

bool deleteFile(const char* path)
{
    return path && *path && unlink(path) == 0;
}

void enumerateFolder(const char* folder, EnumerateCallback callback, void* userData)
{
    if (!folder || !callback)
        return;
    DIR* dir = opendir(*folder ? folder : ".");
    if (!dir)
        return;
    std::string base = *folder ? folder : ".";
    if (base.back() != '/')
        base += '/';
    // The entries are collected and the folder closed before the first callback, so a callback may
    // create or delete files without disturbing the listing.
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool dirFlag = e->d_type == DT_DIR;
        // Some file systems report no type, and a link reports only itself. stat settles both, so
        // a link to a folder counts as a folder and a broken link does not.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            dirFlag = isFolder(base + name);
        entries.emplace_back(std::move(name), dirFlag);
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    entries.insert(entries.begin(), {{".", true}, {"..", true}});
    for (const auto& [name, dirFlag] : entries) {
        if (!callback(name.c_str(), dirFlag, userData))
            break;
    }
}

bool grantEveryoneAccess(const char* path)
{
    struct stat st {};
    return path && *path && stat(path, &st) == 0;
}

bool makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash. "/a/b" gives the prefixes "/a" and then
        // "/a/b", the last one when find returns npos and so ends the loop.
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty() || isFolder(part))
            continue;
        // EEXIST is accepted because another process may have made the folder since the check. If
        // a plain file has the name instead, the isFolder test at the end returns false.
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return isFolder(path);
}

bool writeFileReplacing(const std::string& path, std::string_view bytes, bool keepExisting)
{
    // The temporary file sits beside the target because rename and link work only within one file
    // system. Readers of path therefore see the old file or the complete new one.
    std::string temp = path + ".tmpXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        KLog::print("System: cannot write '%s'", path.c_str());
        return false;
    }
    // The bytes are flushed before the file gets its final name, so that a crash does not leave
    // that name on unwritten data.
    bool ok = fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    ok = close(fd) == 0 && ok;
    bool exists = false;
    if (ok) {
        // link() refuses to replace an existing file, so the first writer wins.
        ok = keepExisting ? link(temp.c_str(), path.c_str()) == 0 : rename(temp.c_str(), path.c_str()) == 0;
        exists = !ok && errno == EEXIST;
    }
    // After link this removes the second name, and after a failure the leftover file. After a
    // successful rename the name is already gone and the call has no effect.
    unlink(temp.c_str());
    if (!ok && !exists)
        KLog::print("System: cannot write '%s'", path.c_str());
    return ok;
}

bool readSmallFile(const std::string& path, std::string* out, std::size_t limit)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out->clear();
    char chunk[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A file of exactly limit bytes is accepted and one byte more fails. On a read error or an
        // oversized file, out keeps the chunks read so far, so callers must check the result.
        if (n < 0 || out->size() + static_cast<std::size_t>(n) > limit) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out->append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok;
}

}  // namespace KSystem
