/*
 * Holds one process-wide cap on image size and applies it when pixel arrays are made.
 * allocateImagePixels reads the cap once, so the check and the logged figure agree even if
 * setImagePixelLimit runs on another thread meanwhile.
 */
#include "engine/image/KImagePixels.h"

#include <algorithm>
#include <atomic>

#include "engine/system/KLog.h"

namespace {

std::atomic<uint64_t> g_pixelLimit{kMaxImagePixels};

}  // namespace

uint64_t imagePixelLimit()
{
    return g_pixelLimit.load(std::memory_order_relaxed);
}

void setImagePixelLimit(uint64_t pixels)
{
    g_pixelLimit.store(std::min(pixels, kMaxImagePixels), std::memory_order_relaxed);
}

bool allocateImagePixels(KPixelArray& pixels, int64_t width, int64_t height, const char* who)
{
    // Emptied before the checks, so an early return cannot leave earlier pixels behind.
    pixels.Reset();
    if (width <= 0 || height <= 0)
        return false;
    const uint64_t limit = imagePixelLimit();
    if (uint64_t(width) * uint64_t(height) > limit) {
        KLog::print("%s: image of %lld x %lld pixels exceeds the limit of %llu pixels", who, (long long)width,
                    (long long)height, (unsigned long long)limit);
        return false;
    }
    if (!pixels.Allocate(std::size_t(width) * std::size_t(height))) {
        KLog::print("%s: out of memory for %lld x %lld pixels", who, (long long)width, (long long)height);
        return false;
    }
    return true;
}

bool anyPixelTransparent(const uint32_t* pixels, std::size_t count)
{
    // Alpha is the top byte, so one unsigned compare tests it: 0xFEFFFFFF is below 0xFF000000.
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i] < 0xFF000000u)
            return true;
    return false;
}
