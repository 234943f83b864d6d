/*
 * Lets the caller's `place` claim each candidate name itself, so no separate existence check can
 * go stale in between.
 */
#include "game/profile/KeptFile.h"

#include <cerrno>
#include <ctime>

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

}  // namespace

std::string KeepUnderFreeName(const std::string& path, const char* tag,
                              const std::function<bool(const std::string&)>& place)
{
    // The time is read once, so later tries differ only in their suffix.
    const std::string base = path + tag + "-" + TimeText();
    for (int i = 1; i <= kMaxTries; ++i) {
        const std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        if (place(target))
            return target;
        // `place` must leave errno from its own failure intact.
        if (errno != EEXIST)
            break;
    }
    return {};
}
