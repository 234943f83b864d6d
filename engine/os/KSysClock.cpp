/*
 * Keeps one process-wide clock behind a reference count and turns raw millisecond readings into
 * limited steps. Readings go from getTime into advance, which adds to the elapsed total. The
 * instance lock is held throughout, so a release cannot delete the clock during a reading.
 */
#include "engine/os/KSysClock.h"

#include "engine/os/KSystem.h"

#include <algorithm>

namespace {

std::mutex g_instanceLock;
KSysClock* g_instance = nullptr;
int g_references = 0;

}  // namespace

void KSysClock::acquire()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new KSysClock();
    ++g_references;
}

bool KSysClock::release()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        return false;
    if (--g_references == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
    return true;
}

uint32_t KSysClock::getTime()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    uint32_t raw = KSystem::getMilliseconds();
    return g_instance ? g_instance->advance(raw) : raw;
}

uint32_t KSysClock::advance(uint32_t raw)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (lastRaw_ == 0) {
        lastRaw_ = raw;
        return elapsed_;
    }
    // The unsigned difference stays right across the 32-bit wrap: from 0xFFFFFFF0 to 0x10 is a
    // step of 32.
    int32_t step = static_cast<int32_t>(raw - lastRaw_);
    lastRaw_ = raw;
    if (step < 0) {
        elapsed_ += std::min(meanStep_, kMaxStep);
        return elapsed_;
    }
    if (static_cast<uint32_t>(step) > kMaxStep) {
        elapsed_ += kMaxStep;
        return elapsed_;
    }
    if (step > 0) {
        meanStep_ = (meanStep_ * samples_ + static_cast<uint32_t>(step)) / (samples_ + 1);
        // Dropping the count to 1000 keeps the mean responsive to newer steps.
        samples_ = samples_ + 1 > 5000 ? 1000 : samples_ + 1;
    }
    elapsed_ += static_cast<uint32_t>(step);
    return elapsed_;
}
