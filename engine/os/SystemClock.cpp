// Millisecond and tick clocks, and day counts.

#include "engine/os/KSystem.h"
#include "engine/os/SystemInternal.h"
#include "engine/system/KLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>

namespace {

int64_t readClockNs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The monotonic reading taken by the first clock use or initTimer.
int64_t timerStartNs()
{
    static const int64_t start = readClockNs(CLOCK_MONOTONIC);
    return start;
}

int daysSince1970(int64_t seconds)
{
    return static_cast<int>(seconds / 86400);
}

}  // namespace

namespace KSystem {

uint32_t elapsedMilliseconds(int64_t startNs, int64_t nowNs)
{
    return static_cast<uint32_t>(static_cast<uint64_t>((nowNs - startNs) / 1000000));
}

void initTimer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        timerStartNs();
        // The monotonic clock is the same on every processor, so the thread
        // stays free to run anywhere.
        KLog::print("System: using monotonic clock");
    });
}

uint32_t getMilliseconds()
{
    return elapsedMilliseconds(timerStartNs(), readClockNs(CLOCK_MONOTONIC));
}

uint64_t getTickSeconds()
{
    return static_cast<uint64_t>(readClockNs(CLOCK_BOOTTIME) / 1000000000);
}

int getCurrentDay()
{
    return daysSince1970(static_cast<int64_t>(time(nullptr)));
}

int getInstallDay(const char* folderPath)
{
    struct statx sx {};
    if (folderPath && statx(AT_FDCWD, folderPath, 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        if (sx.stx_mask & STATX_BTIME)
            return daysSince1970(sx.stx_btime.tv_sec);
        if (sx.stx_mask & STATX_MTIME)
            return daysSince1970(sx.stx_mtime.tv_sec);
    }
    KLog::print("Stat failed for Game Directory: %s", folderPath ? folderPath : "");
    return getCurrentDay();
}

}  // namespace KSystem
