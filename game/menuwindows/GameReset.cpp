/*
 * Turns a confirmed new game into a chain of save, copy and reset. ResetGameKeepingCopy first
 * brings the slot file up to date, KeepProfileCopy then reads that file whole into memory and
 * passes WriteNewFile to KeepUnderFreeName as the writer, and ResetProgress comes last. A failure
 * travels back as an empty name or as false, so a copy that cannot be written leaves the progress
 * in place.
 */
#include "game/menuwindows/GameReset.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "game/profile/KeptFile.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/core/Log.h"

namespace {

// Writes the bytes to a file that did not exist; false with errno set. A
// file that could not be written whole is removed again.
bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    // O_EXCL makes the open fail with EEXIST when the name is taken, so an earlier copy is not
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    // A write may take fewer bytes than offered: if 600 of 1000 go out, the next turn offers the
    // other 400 from offset 600.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // Kept here because close and unlink may change errno, which KeepProfileCopy prints.
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        errno = saved != 0 ? saved : EIO;
    }
    return ok;
}

}  // namespace

std::string KeepProfileCopy(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Opal::LogPrintf("ERROR: GAME: the profile '%s' cannot be read for its copy", path.c_str());
        return {};
    }
    const std::string target =
        KeepUnderFreeName(path, ".reset", [&bytes](const std::string& name) { return WriteNewFile(name, bytes); });
    if (!target.empty()) {
        Opal::LogPrintf("GAME: the profile '%s' before the new game is kept as '%s'", path.c_str(), target.c_str());
        return target;
    }
    Opal::LogPrintf("ERROR: GAME: no copy of the profile '%s' could be written (%s)", path.c_str(),
                    std::strerror(errno));
    return {};
}

bool ResetGameKeepingCopy()
{
    ProfileManager* manager = ProfileManager::GetInstance();
    const int slot = manager->GetActiveSlot();
    if (slot < 0) {
        Opal::LogPrintf("WARNING: GAME: no profile is active: the game is not reset");
        return false;
    }
    if (!manager->Save()) {
        Opal::LogPrintf("ERROR: GAME: the profile cannot be saved before the new game: the game is not reset");
        return false;
    }
    const std::string path = ProfileManager::GetSlotPath(slot);
    if (KeepProfileCopy(path).empty()) {
        // An empty name stops the reset only if the slot file can be opened; with no file there is
        // nothing to lose.
        if (std::ifstream(path, std::ios::binary)) {
            Opal::LogPrintf("ERROR: GAME: the game is not reset: its profile could not be kept aside");
            return false;
        }
    }
    return ProfileManager::ResetProgress();
}
