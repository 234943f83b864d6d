#include "engine/files/KSysFile.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        return false;
    std::string temp = folder + "." + name + ".tmpXXXXXX";

    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat old;
    mode_t mode = ::stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0;
    ok = ok && writeAll(fd, static_cast<const unsigned char*>(data), size);
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        if (BeforeRenameHook hook = g_beforeRename.load())
            hook(temp.c_str());
        ok = ::rename(temp.c_str(), path) == 0;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}
