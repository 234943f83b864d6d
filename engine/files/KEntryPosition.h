#pragma once

// The position of an archive entry stream (zip or tar): signed, free to lie
// before the start of the data or past its end. Its arithmetic never leaves
// the 64-bit range: a seek that would is refused and keeps the position, a
// read near the top of the range leaves the position at the top.

#include <cstdint>
#include <limits>

#include "engine/files/KResourceFile.h"

namespace KEntryPosition {

// Moves `position` as seek(offset, whence) does (0 from the start, 1 from the
// current position, 2 from the end of `size` bytes). K_RES_IO_ERROR, and the
// position unchanged, when the target is beyond the 64-bit range.
inline KResourceError seek(std::int64_t* position, std::int64_t size, std::int64_t offset, int whence)
{
    const std::int64_t base = whence == 1 ? *position : whence == 2 ? size : 0;
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target))
        return K_RES_IO_ERROR;
    *position = target;
    return K_RES_OK;
}

// The position after a read of `count` (> 0) bytes from `position`.
inline std::int64_t advance(std::int64_t position, std::int64_t count)
{
    std::int64_t next = 0;
    return __builtin_add_overflow(position, count, &next) ? std::numeric_limits<std::int64_t>::max() : next;
}

// How many of `count` (> 0) bytes read from `position` lie before the data.
inline std::int64_t bytesBeforeData(std::int64_t position, std::int64_t count)
{
    if (position >= 0)
        return 0;
    return position <= -count ? count : -position;
}

}  // namespace KEntryPosition
