/*
 * Reads Targa files into RGBA pixels and writes uncompressed ones. For decoding, readInfo first
 * turns the header and colour map into a TgaInfo, which the later steps use instead of the raw
 * header. Raw or run-length rows then pass through readPixel, which settles the colour, and
 * RowWriter, which settles the position, so neither decoder deals with pixel formats or row order.
 * Encoding builds the whole file in one block that the caller receives.
 */
#include "engine/image/KImageHandlerTga.h"

#include <climits>
#include <cstring>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

namespace {

// The palette has no initial value; readInfo fills all 256 entries before any pixel is read.
struct TgaInfo {
    int64_t width = 0;
    int64_t height = 0;
    int bits = 0;
    unsigned bytesPerPixel = 0;
    bool topToBottom = false;
    bool rightToLeft = false;
    bool runLength = false;
    uint64_t pixelsAt = 0;
    uint32_t palette[256];
};

bool tooShort()
{
    KLog::print("TGA: file is too short");
    return false;
}

// Header, colour map and pixel form. The palette starts as a grey ramp, so an
// 8-bit image without a colour map reads as grey levels; a map of more than
// 256 entries fills the 256 and the rest is skipped.
bool readInfo(const unsigned char* data, uint64_t size, TgaInfo& info)
{
    if (size < 18)
        return tooShort();
    // The first header byte is the length of an identification field that sits between header and
    // colour map and is skipped.
    uint64_t pos = 18 + uint64_t(data[0]);
    if (pos > size)
        return tooShort();
    for (uint32_t i = 0; i < 256; ++i)
        info.palette[i] = packPixel(i, i, i, 255);
    if (data[1] != 0) {
        if (data[7] != 24) {
            KLog::print("TGA: unsupported color map entry size of %d bits", int(data[7]));
            return false;
        }
        uint64_t count = readLE16(data + 5);
        // The test covers the full map, not just the 256 entries kept, since pos moves past all of
        // it to reach the pixels.
        if (size - pos < 3 * count)
            return tooShort();
        for (uint64_t i = 0; i < count && i < 256; ++i) {
            const unsigned char* e = data + pos + 3 * i;
            info.palette[i] = packPixel(e[2], e[1], e[0], 255);
        }
        pos += 3 * count;
    }
    info.pixelsAt = pos;
    info.width = readLE16(data + 12);
    info.height = readLE16(data + 14);
    info.bits = data[16];
    info.topToBottom = (data[17] & 0x20) != 0;
    info.rightToLeft = (data[17] & 0x10) != 0;
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, so bit 8 alone tells them apart.
    // The pixel form follows from the depth, not from the type.
    info.runLength = (data[2] & 8) != 0;
    switch (info.bits) {
    case 8: info.bytesPerPixel = 1; break;
    case 15:
    case 16: info.bytesPerPixel = 2; break;
    case 24: info.bytesPerPixel = 3; break;
    case 32: info.bytesPerPixel = 4; break;
    default: KLog::print("TGA: unsupported pixel depth of %d", info.bits); return false;
    }
    if (info.width == 0 || info.height == 0) {
        KLog::print("TGA: invalid image size of %d x %d", int(info.width), int(info.height));
        return false;
    }
    return true;
}

// Pixel bytes are stored blue first, hence the reversed indices. Only 8-bit pixels go through the
// palette; a colour map in a deeper image has no effect.
uint32_t readPixel(const TgaInfo& info, const unsigned char* p)
{
    switch (info.bytesPerPixel) {
    case 1: return info.palette[p[0]];
    case 2: return pixelFrom555(readLE16(p));
    case 3: return packPixel(p[2], p[1], p[0], 255);
    default: return packPixel(p[2], p[1], p[0], p[3]);
    }
}

// Places pixels of stored row `row` per the descriptor's order bits.
struct RowWriter {
    // Held by reference, so the TgaInfo must outlive the writer.
    const TgaInfo& info;
    uint32_t* pixels;

    uint32_t* rowStart(int64_t row) const
    {
        // Without the top-to-bottom bit the file starts with the bottom row: at height 4, stored
        // row 0 lands in image row 3.
        return pixels + (info.topToBottom ? row : info.height - 1 - row) * info.width;
    }
    void put(uint32_t* line, int64_t i, uint32_t value) const
    {
        line[info.rightToLeft ? info.width - 1 - i : i] = value;
    }
};

// The file holds every row of uncompressed data.
bool rawFits(uint64_t size, const TgaInfo& info)
{
    const uint64_t rowBytes = uint64_t(info.width) * info.bytesPerPixel;
    // readInfo guarantees a non-zero width and pixelsAt within the file, so the division and the
    // subtraction are both valid. Rows of 30 bytes with 299 bytes left give 9, too few for a
    // height of 10.
    if ((size - info.pixelsAt) / rowBytes < uint64_t(info.height))
        return tooShort();
    return true;
}

// Uncompressed rows; the caller has checked that they fit in the file.
bool decodeRaw(const unsigned char* data, const TgaInfo& info, const RowWriter& out)
{
    const unsigned char* src = data + info.pixelsAt;
    for (int64_t row = 0; row < info.height; ++row) {
        uint32_t* line = out.rowStart(row);
        for (int64_t i = 0; i < info.width; ++i, src += info.bytesPerPixel)
            out.put(line, i, readPixel(info, src));
    }
    return true;
}

bool endOfFile()
{
    KLog::print("TGA: end of file met while decompressing");
    return false;
}

// Expands packets row by row. Each packet must end within its row; one that would cross the edge
// fails the decode before any of its pixels is written.
bool decodeRunLength(const unsigned char* data, uint64_t size, const TgaInfo& info, const RowWriter& out)
{
    const unsigned bpp = info.bytesPerPixel;
    uint64_t pos = info.pixelsAt;
    for (int64_t row = 0; row < info.height; ++row) {
        uint32_t* line = out.rowStart(row);
        int64_t x = 0;
        while (x < info.width) {
            if (pos >= size)
                return endOfFile();
            unsigned header = data[pos++];
            // Header 0x83 means one stored pixel repeated 4 times; 0x03 means 4 separate pixels
            // follow.
            int64_t count = (header & 127) + 1;
            if (x + count > info.width) {
                KLog::print("TGA: decompressing past the end of the current scanline at %d,%d; length was %d", int(x),
                            int(row), int(count));
                return false;
            }
            if (header >= 128) {
                if (size - pos < bpp)
                    return endOfFile();
                uint32_t value = readPixel(info, data + pos);
                pos += bpp;
                for (int64_t i = 0; i < count; ++i)
                    out.put(line, x++, value);
            } else {
                if (size - pos < uint64_t(count) * bpp)
                    return endOfFile();
                for (int64_t i = 0; i < count; ++i, pos += bpp)
                    out.put(line, x++, readPixel(info, data + pos));
            }
        }
    }
    return true;
}

}  // namespace

// The target is set only after every row has been decoded, so a damaged file leaves it as it was.
// For run-length data a shortage shows up only during decoding, after the image has been
// allocated.
bool KImageHandlerTga::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    TgaInfo info;
    if (data == nullptr || !readInfo(data, size, info))
        return false;
    // Sizes come from the header: uncompressed data must fill the image
    // before the image is allocated.
    if (!info.runLength && !rawFits(size, info))
        return false;
    KPixelArray pixels;
    if (!allocateImagePixels(pixels, info.width, info.height, "TGA"))
        return false;
    RowWriter out{info, pixels.Get()};
    if (!(info.runLength ? decodeRunLength(data, size, info, out) : decodeRaw(data, info, out)))
        return false;
    // Alpha is reported by depth alone: a 32-bit file counts as having it even if every pixel is
    // opaque.
    target.Set(int(info.width), int(info.height), info.bits == 32, pixels);
    return true;
}

// On success the caller owns the new[] block in outData; on failure neither output is written.
bool KImageHandlerTga::encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int)
{
    if (!canEncode(source, "TGA"))
        return false;
    const bool alpha = source.HasAlpha();
    const uint64_t width = uint64_t(source.GetWidth()), height = uint64_t(source.GetHeight());
    const uint64_t bytesPerPixel = alpha ? 4 : 3;
    // With both sides within 16 bits this stays far below the 64-bit limit, and larger sides are
    // refused by their own tests whatever the product.
    const uint64_t fileSize = 18 + width * height * bytesPerPixel;
    // The header holds 16-bit sizes.
    if (width > 0xFFFF || height > 0xFFFF || fileSize > uint64_t(INT_MAX)) {
        KLog::print("TGA: image of %d x %d pixels is too large to encode", source.GetWidth(), source.GetHeight());
        return false;
    }
    unsigned char* out = new unsigned char[fileSize];
    // Zeroes mean no identification field, no colour map and, in byte 17, rows from bottom to top
    // and pixels from left to right.
    std::memset(out, 0, 18);
    // Type 2 is uncompressed true colour.
    out[2] = 2;
    writeLE16(out + 12, uint32_t(width));
    writeLE16(out + 14, uint32_t(height));
    out[16] = uint8_t(bytesPerPixel * 8);

    KPixelArray pixels = source.GetPixels();
    unsigned char* dst = out + 18;
    for (uint64_t i = 0; i < height; ++i) {
        // Rows go out last one first, to match the order that the zero descriptor byte declares.
        const uint32_t* src = pixels.Get() + (height - 1 - i) * width;
        for (uint64_t x = 0; x < width; ++x) {
            // Red is in the lowest byte of a pixel, so shifting by 16, 8 and 0 writes the blue,
            // green, red order of the format.
            uint32_t p = src[x];
            *dst++ = uint8_t(p >> 16);
            *dst++ = uint8_t(p >> 8);
            *dst++ = uint8_t(p);
            if (alpha)
                *dst++ = uint8_t(p >> 24);
        }
    }
    *outData = out;
    *outSize = int(fileSize);
    return true;
}
