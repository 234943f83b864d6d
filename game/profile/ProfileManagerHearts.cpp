// The hearts: at most five, one back every 1800 seconds while fewer, lost
// only while the store is active. The timer's start is a time of the heart
// clock (seconds since boot); 0 means that no timer runs.

#include <atomic>

#include "engine/os/KSystem.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "services/storestatus/StoreStatus.h"

namespace {

uint32_t SystemSeconds()
{
    return uint32_t(KSystem::getTickSeconds());
}

std::atomic<uint32_t (*)()> g_clock{&SystemSeconds};

uint32_t Now()
{
    // 0 stands for "no timer": the first second of the clock counts as 1.
    const uint32_t now = g_clock.load()();
    return now != 0 ? now : 1;
}

}  // namespace

void ProfileManager::SetClock(uint32_t (*clock)())
{
    g_clock.store(clock != nullptr ? clock : &SystemSeconds);
}

int ProfileManager::UpdateHearts()
{
    const uint32_t now = Now();
    uint32_t start = GetHeartCounter();
    if (start == 0)
        return -1;
    int64_t elapsed = int64_t(now) - int64_t(start);
    while (elapsed >= kHeartSeconds) {
        const int hearts = GetHeartNumber();
        if (hearts >= ProfileKeys::kMaxHearts) {
            SetHeartCounter(0);
            return -1;
        }
        SetHeartNumber(hearts + 1);
        start += kHeartSeconds;
        SetHeartCounter(start);
        elapsed -= kHeartSeconds;
    }
    if (elapsed < 0) {
        // The clock restarted (the machine was restarted): the timer starts over.
        start = now;
        SetHeartCounter(start);
        elapsed = 0;
    }
    if (GetHeartNumber() < ProfileKeys::kMaxHearts)
        return int(kHeartSeconds - elapsed);
    SetHeartCounter(0);
    return -1;
}

int ProfileManager::GetHearts(bool update)
{
    if (update)
        UpdateHearts();
    return GetHeartNumber();
}

bool ProfileManager::HasHearts()
{
    if (!IsStoreActive())
        return true;
    UpdateHearts();
    return GetHeartNumber() > 0;
}

bool ProfileManager::AddHeart()
{
    const int hearts = GetHeartNumber();
    if (hearts >= ProfileKeys::kMaxHearts)
        return false;
    SetHeartNumber(hearts + 1);
    if (hearts + 1 >= ProfileKeys::kMaxHearts)
        SetHeartCounter(0);
    return true;
}

void ProfileManager::RefillHearts()
{
    SetHeartCounter(0);
    SetHeartNumber(ProfileKeys::kMaxHearts);
}

void ProfileManager::LoseHeart()
{
    if (!IsStoreActive())
        return;
    const uint32_t now = Now();
    const int hearts = GetHeartNumber();
    if (hearts > 0)
        SetHeartNumber(hearts - 1);
    if (GetHeartCounter() == 0)
        SetHeartCounter(now);
}
