// How a file's codec type is found (by name or by its first bytes) and how its
// size is read from the header without decoding.
#include <cstring>

#include <webp/decode.h>

#include "engine/image/KImageBuffer.h"
#include "engine/image/KImagePixels.h"
#include "engine/system/KString.h"

namespace {

bool startsWith(const unsigned char* data, unsigned int size, const char* bytes, unsigned int count)
{
    return size >= count && std::memcmp(data, bytes, count) == 0;
}

// A TGA file has no signature at its start, so this only judges whether the 18-byte header is
// plausible. Other data can pass too, which is why GetTypeFromData asks it last.
bool looksLikeTga(const unsigned char* data, unsigned int size)
{
    if (size < 18)
        return false;
    unsigned mapType = data[1];
    unsigned imageType = data[2];
    unsigned width = readLE16(data + 12);
    unsigned height = readLE16(data + 14);
    bool typeOk = imageType == 0 || imageType == 1 || imageType == 2 || imageType == 3 || imageType == 8;
    return mapType <= 1 && typeOk && width >= 1 && width <= 4999 && height >= 1 && height <= 4999;
}

// Walks the JPEG segment headers up to the baseline start-of-frame marker.
bool probeJpeg(const unsigned char* data, unsigned int size, int* width, int* height)
{
    if (size < 11 || std::memcmp(data + 6, "JFIF\0", 5) != 0)
        return false;
    // Position 4 is the length field of the first segment, after two 2-byte markers. A length
    // counts its own two bytes, so pos + len is the next marker: length 16 leads to position 20.
    uint64_t pos = 4;
    uint64_t len = readBE16(data + 4);
    for (;;) {
        pos += len;
        if (pos + 1 >= size || data[pos] != 0xFF)
            return false;
        if (data[pos + 1] == 0xC0) {
            // In this segment the height (pos + 5) comes before the width (pos + 7), and pos + 8
            // is the last byte read.
            if (pos + 8 >= size)
                return false;
            *width = int(readBE16(data + pos + 7));
            *height = int(readBE16(data + pos + 5));
            return true;
        }
        if (pos + 3 >= size)
            return false;
        len = readBE16(data + pos + 2);
        // Steps from the marker to its length field, as the top of the loop expects. It also moves
        // pos forward when len is 0, so the walk must end.
        pos += 2;
    }
}

}  // namespace

KImageType KImageBuffer::GetTypeFromExtension(const char* path)
{
    if (path == nullptr)
        return K_IMAGE_UNKNOWN;
    const char* dot = std::strrchr(path, '.');
    // Without a dot the whole string is taken as the extension, so a bare "PNG" is found as well
    // as "a.PNG".
    KString ext = KString(dot ? dot + 1 : path).toLower();
    static const struct {
        const char* ext;
        KImageType type;
    } kTable[] = {
        {"bmp", K_IMAGE_BMP}, {"jpg", K_IMAGE_JPG}, {"tga", K_IMAGE_TGA},   {"png", K_IMAGE_PNG},
        {"gif", K_IMAGE_GIF}, {"psd", K_IMAGE_PSD}, {"webp", K_IMAGE_WEBP},
    };
    for (const auto& row : kTable)
        if (ext == row.ext)
            return row.type;
    return K_IMAGE_UNKNOWN;
}

KImageType KImageBuffer::GetTypeFromData(const unsigned char* data, unsigned int size)
{
    if (data == nullptr)
        return K_IMAGE_UNKNOWN;
    if (startsWith(data, size, "BM", 2))
        return K_IMAGE_BMP;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return K_IMAGE_PNG;
    // The fourth byte must be 0xE0, so the length that probeJpeg reads at offset 4 belongs to this
    // segment.
    if (startsWith(data, size, "\xFF\xD8\xFF\xE0", 4))
        return K_IMAGE_JPG;
    if (startsWith(data, size, "GIF", 3))
        return K_IMAGE_GIF;
    if (size >= 12 && startsWith(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0)
        return K_IMAGE_WEBP;
    if (looksLikeTga(data, size))
        return K_IMAGE_TGA;
    return K_IMAGE_UNKNOWN;
}

KImageType KImageBuffer::ProbeSize(const unsigned char* data, unsigned int size, int* width, int* height)
{
    // A null data pointer comes back as unknown here, so the cases below can read data.
    KImageType type = GetTypeFromData(data, size);
    if (type == K_IMAGE_UNKNOWN || width == nullptr || height == nullptr)
        return K_IMAGE_UNKNOWN;
    bool ok = false;
    switch (type) {
    case K_IMAGE_BMP:
        // Both fields are 32 bits wide and become signed ints, so a stored height of 0xFFFFFF9C is
        // reported as -100.
        if ((ok = size >= 26)) {
            *width = int(readLE32(data + 18));
            *height = int(readLE32(data + 22));
        }
        break;
    case K_IMAGE_JPG: ok = probeJpeg(data, size, width, height); break;
    case K_IMAGE_PNG:
        if ((ok = size >= 24)) {
            *width = int(readBE32(data + 16));
            *height = int(readBE32(data + 20));
        }
        break;
    case K_IMAGE_GIF:
        if ((ok = size >= 10)) {
            *width = int(readLE16(data + 6));
            *height = int(readLE16(data + 8));
        }
        break;
    // No size check is needed: looksLikeTga has already required 18 bytes.
    case K_IMAGE_TGA:
        *width = int(readLE16(data + 12));
        *height = int(readLE16(data + 14));
        ok = true;
        break;
    case K_IMAGE_WEBP: ok = WebPGetInfo(data, size, width, height) != 0; break;
    default: break;
    }
    return ok ? type : K_IMAGE_UNKNOWN;
}
