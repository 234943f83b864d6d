// printf-style formatting into fixed caller buffers.

#include "engine/os/KSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Length in units of the UTF-16 character that starts with `unit`.
std::size_t unitsOfCharacter(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF ? 2 : 1;
}

}  // namespace

namespace KSystem {

int formatToBufferV(char* buffer, std::size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    if (static_cast<std::size_t>(n) >= size) {
        buffer[size - 1] = '\0';  // vsnprintf already cut it; say so plainly
        return -1;
    }
    return n;
}

int formatToBuffer(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = formatToBufferV(buffer, size, format, args);
    va_end(args);
    return n;
}

int formatWideToBuffer(char16_t* buffer, std::size_t units, const char* format, ...)
{
    if (!buffer || units == 0 || !format)
        return -1;
    va_list args;
    va_start(args, format);
    KString text = KString::formatV(format, args);
    va_end(args);
    std::u16string wide = text.toWString();
    if (wide.size() < units) {
        wide.copy(buffer, wide.size());
        buffer[wide.size()] = u'\0';
        return static_cast<int>(wide.size());
    }
    // Keep whole characters only: never end on the first half of a pair.
    std::size_t kept = 0;
    while (kept < wide.size()) {
        std::size_t next = kept + unitsOfCharacter(wide[kept]);
        if (next > units - 1)
            break;
        kept = next;
    }
    wide.copy(buffer, kept);
    buffer[kept] = u'\0';
    return -1;
}

void* allocate(std::size_t bytes)
{
    return std::malloc(bytes);
}

}  // namespace KSystem
