#include "game/profile/DamagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "sources/opal/core/Log.h"

namespace {

constexpr int kMaxTries = 100;

std::string TimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Renames without replacing an existing file; false with errno set.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing name
    // just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::string KeepDamagedFile(const std::string& path)
{
    const std::string base = path + ".bad-" + TimeText();
    for (int i = 1; i <= kMaxTries; ++i) {
        const std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        if (RenameNoReplace(path, target)) {
            Opal::LogPrintf("WARNING: damaged file '%s' kept as '%s'", path.c_str(), target.c_str());
            return target;
        }
        if (errno != EEXIST)
            break;
    }
    Opal::LogPrintf("ERROR: damaged file '%s' cannot be moved aside (%s); it is left as it is", path.c_str(),
                    std::strerror(errno));
    return {};
}
