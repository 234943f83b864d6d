#include "game/profile/DamagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "game/profile/KeptFile.h"
#include "sources/opal/core/Log.h"

namespace {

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
    const std::string target =
        KeepUnderFreeName(path, ".bad", [&path](const std::string& name) { return RenameNoReplace(path, name); });
    if (!target.empty()) {
        Opal::LogPrintf("WARNING: damaged file '%s' kept as '%s'", path.c_str(), target.c_str());
        return target;
    }
    Opal::LogPrintf("ERROR: damaged file '%s' cannot be moved aside (%s); it is left as it is", path.c_str(),
                    std::strerror(errno));
    return {};
}
