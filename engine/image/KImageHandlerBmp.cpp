/*
 * Converts between Windows bitmap bytes and packed pixels. Decoding first turns the headers into a
 * BmpInfo, which the later steps only read. Plain and bit-mask data then pass through
 * choosePixelForm, rowsFit and decodeRows, while run-length data passes through decodeRunLength
 * twice, first to count pixels and then to paint them. The image is allocated only after these
 * length checks, and the target is set as the last step. Encoding is a separate path that writes
 * uncompressed rows, bottom row first, in a layout the decoder reads back.
 */
#include "engine/image/KImageHandlerBmp.h"

#include <bit>
#include <climits>
#include <cstring>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

namespace {

// Sizes are widened to 64 bits for the arithmetic done on them. The palette has no initial value;
// readInfo fills all 256 entries before it returns true, so a byte can index it without a check.
struct BmpInfo {
    int64_t width = 0;
    int64_t height = 0;  // magnitude
    bool topDown = false;
    int bits = 0;
    int compression = 0;
    uint64_t pixelOffset = 0;
    uint32_t masks[3] = {0, 0, 0};
    uint32_t palette[256];
};

// Reads the file and info headers and the palette. Header problems fail
// silently; the palette has 256 entries, those the file does not hold (or
// holds beyond its end) are opaque black.
bool readInfo(const unsigned char* data, uint64_t size, BmpInfo& info)
{
    if (size < 18 || data[0] != 'B' || data[1] != 'M')
        return false;
    info.pixelOffset = readLE32(data + 10);
    uint64_t headerSize = readLE32(data + 14);
    uint64_t paletteAt;
    unsigned entrySize;
    // The short 12-byte header has unsigned 16-bit sizes and three-byte palette entries. It sets
    // neither compression nor masks, which keep their zero defaults.
    if (headerSize == 12) {
        if (size < 26)
            return false;
        info.width = readLE16(data + 18);
        info.height = readLE16(data + 20);
        info.bits = int(readLE16(data + 24));
        paletteAt = 26;
        entrySize = 3;
    } else {
        if (headerSize < 40 || size < 54)
            return false;
        info.width = int32_t(readLE32(data + 18));
        info.height = int32_t(readLE32(data + 22));
        info.bits = int(readLE16(data + 28));
        info.compression = int(int32_t(readLE32(data + 30)));
        paletteAt = 14 + headerSize;
        entrySize = 4;
        // Read whatever the compression is, as choosePixelForm decides whether they count. A file
        // under 66 bytes leaves them 0.
        if (size >= 66)
            for (int i = 0; i < 3; ++i)
                info.masks[i] = readLE32(data + 54 + 4 * i);
    }
    // A negative height marks rows stored top first. Negated in 64 bits, even -2147483648 has a
    // positive counterpart.
    if (info.height < 0) {
        info.height = -info.height;
        info.topDown = true;
    }
    if (info.width <= 0 || info.height <= 0)
        return false;

    unsigned entries = info.bits == 1 ? 2 : info.bits == 4 ? 16 : info.bits == 8 ? 256 : 0;
    for (unsigned i = 0; i < 256; ++i) {
        uint64_t at = paletteAt + uint64_t(i) * entrySize;
        if (i < entries && at + entrySize <= size)
            info.palette[i] = packPixel(data[at + 2], data[at + 1], data[at], 255);
        else
            info.palette[i] = packPixel(0, 0, 0, 255);
    }
    return true;
}

// One channel of a bit-mask pixel, scaled to 0..255.
uint32_t maskedChannel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    // Moves the field down to bit 0 and measures its width. For mask 0x07E0 the shift is 5 and the
    // width 6, so a field of 32 becomes 32 * 255 / 63 = 129. Fields of 8 bits or more keep their
    // top 8 bits.
    int shift = std::countr_zero(mask);
    uint32_t v = (value & mask) >> shift;
    int width = std::bit_width(mask >> shift);
    if (width >= 8)
        return v >> (width - 8);
    return v * 255 / ((1u << width) - 1);
}

enum class PixelForm { Index1, Index4, Index8, Rgb555, Rgb565, Bgr, Bgra, Xbgr, Masked16, Masked32 };

// Turns one stored row into packed pixels. It holds a reference to info, which must outlive it,
// and does no bounds checks, so rowsFit has to pass first.
struct RowDecoder {
    PixelForm form;
    const BmpInfo& info;

    void decode(const unsigned char* row, uint32_t* out, int64_t width) const
    {
        const uint32_t* pal = info.palette;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t p = 0;
            switch (form) {
            // The leftmost pixel sits in the highest bit: x = 9 reads byte 1 and shifts by 6.
            case PixelForm::Index1: p = pal[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case PixelForm::Index4: p = pal[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case PixelForm::Index8: p = pal[row[x]]; break;
            case PixelForm::Rgb555: p = pixelFrom555(readLE16(row + 2 * x)); break;
            case PixelForm::Rgb565: {
                uint32_t v = readLE16(row + 2 * x);
                // Plain shifts leave the low bits 0: full red 31 becomes 248 and full green 63
                // becomes 252, where maskedChannel would give 255.
                p = packPixel(((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3, 255);
                break;
            }
            case PixelForm::Bgr: p = packPixel(row[3 * x + 2], row[3 * x + 1], row[3 * x], 255); break;
            case PixelForm::Bgra: p = packPixel(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]); break;
            case PixelForm::Xbgr: p = packPixel(row[4 * x + 3], row[4 * x + 2], row[4 * x + 1], 255); break;
            case PixelForm::Masked16:
            case PixelForm::Masked32: {
                uint32_t v = form == PixelForm::Masked16 ? readLE16(row + 2 * x) : readLE32(row + 4 * x);
                p = packPixel(maskedChannel(v, info.masks[0]), maskedChannel(v, info.masks[1]),
                              maskedChannel(v, info.masks[2]), 255);
                break;
            }
            }
            out[x] = p;
        }
    }
};

bool masksAre(const BmpInfo& info, uint32_t r, uint32_t g, uint32_t b)
{
    return info.masks[0] == r && info.masks[1] == g && info.masks[2] == b;
}

// Chooses the stored pixel form; logs and fails for unsupported depths.
bool choosePixelForm(const BmpInfo& info, PixelForm& form, bool& hasAlpha)
{
    hasAlpha = false;
    // Masks are ignored for uncompressed data. Past this block compression is 3, because decode
    // sends 1 and 2 to decodeRunLength and has already refused other values.
    if (info.compression == 0) {
        switch (info.bits) {
        case 1: form = PixelForm::Index1; return true;
        case 4: form = PixelForm::Index4; return true;
        case 8: form = PixelForm::Index8; return true;
        case 16: form = PixelForm::Rgb555; return true;
        case 24: form = PixelForm::Bgr; return true;
        case 32: form = PixelForm::Bgra, hasAlpha = true; return true;
        default: KLog::print("BMP: unsupported bit depth of %d for uncompressed data", info.bits); return false;
        }
    }
    if (info.bits == 16) {
        form = masksAre(info, 0x7C00, 0x03E0, 0x001F)   ? PixelForm::Rgb555
               : masksAre(info, 0xF800, 0x07E0, 0x001F) ? PixelForm::Rgb565
                                                        : PixelForm::Masked16;
        return true;
    }
    if (info.bits == 32) {
        // Only the layout with blue in the lowest byte is marked as having alpha, taken from the
        // fourth byte; the other two are decoded as opaque.
        if (masksAre(info, 0xFF000000, 0x00FF0000, 0x0000FF00))
            form = PixelForm::Xbgr;
        else if (masksAre(info, 0x00FF0000, 0x0000FF00, 0x000000FF))
            form = PixelForm::Bgra, hasAlpha = true;
        else
            form = PixelForm::Masked32;
        return true;
    }
    KLog::print("BMP: unsupported bit depth of %d for bitfields method", info.bits);
    return false;
}

uint64_t rowBytes(const BmpInfo& info)
{
    return (uint64_t(info.width) * uint64_t(info.bits) + 7) / 8;
}

uint64_t rowStride(const BmpInfo& info)
{
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and have
    // a stride of 16.
    return (rowBytes(info) + 3) & ~uint64_t(3);
}

// The file holds every row of uncompressed data; the last row needs only its
// pixel bytes, not its padding.
bool rowsFit(uint64_t size, const BmpInfo& info)
{
    const uint64_t bytes = rowBytes(info), stride = rowStride(info);
    // Each test makes the next subtraction valid, and dividing avoids the product of height and
    // stride. For 3 rows of 15 bytes with stride 16, 47 bytes give 32 / 16 + 1 = 3 and pass, while
    // 46 give 31 / 16 + 1 = 2 and fail.
    if (info.pixelOffset > size || size - info.pixelOffset < bytes ||
        (size - info.pixelOffset - bytes) / stride + 1 < uint64_t(info.height)) {
        KLog::print("BMP: file is too short");
        return false;
    }
    return true;
}

// Uncompressed rows; the caller has checked that they fit in the file.
void decodeRows(const unsigned char* data, const BmpInfo& info, PixelForm form, uint32_t* pixels)
{
    const uint64_t stride = rowStride(info);
    RowDecoder decoder{form, info};
    for (int64_t i = 0; i < info.height; ++i) {
        int64_t y = info.topDown ? i : info.height - 1 - i;
        decoder.decode(data + info.pixelOffset + uint64_t(i) * stride, pixels + y * info.width, info.width);
    }
}

// Run-length data (8 or 4 bits per index). Data that ends early leaves the
// rest of the image at palette entry 0. Without pixels, only counts the
// pixels the data draws inside the image, up to `wanted`. Returns the count.
int64_t decodeRunLength(const unsigned char* data, uint64_t size, const BmpInfo& info, bool eightBit, uint32_t* pixels,
                        int64_t wanted)
{
    const int64_t width = info.width, height = info.height;
    if (pixels)
        std::fill(pixels, pixels + width * height, info.palette[0]);
    int64_t x = 0, row = 0, drawn = 0;
    auto put = [&](unsigned index) {
        // The wrap waits for the next pixel, so an end-of-line code after a full row moves down
        // once. Wrapping right after the last pixel would make that code skip a row.
        if (x >= width)
            x = 0, ++row;
        // A run may continue past the last row; those pixels are dropped and not counted.
        if (row < height && x < width) {
            if (pixels)
                pixels[(info.topDown ? row : height - 1 - row) * width + x] = info.palette[index & 255];
            ++drawn;
        }
        ++x;
    };
    uint64_t pos = info.pixelOffset;
    // The counting pass asks for one row's width, so it stops early. The position only moves
    // forward, so no pixel is counted twice.
    while (row < height && pos + 2 <= size && drawn < wanted) {
        unsigned n = data[pos], e = data[pos + 1];
        pos += 2;
        if (n > 0) {
            // In 4-bit data a run alternates the two halves of the byte: n = 5 with 0x12 draws 1,
            // 2, 1, 2, 1.
            for (unsigned i = 0; i < n; ++i)
                put(eightBit ? e : (i & 1) ? (e & 15) : (e >> 4));
        } else if (e == 0) {
            x = 0, ++row;
        } else if (e == 1) {
            break;
        } else if (e == 2) {
            if (pos + 2 > size)
                break;
            // Moves right and down without drawing; the skipped pixels keep palette entry 0.
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
        } else {
            uint64_t bytes = eightBit ? e : (e + 1) / 2;
            if (pos + bytes > size)
                break;
            for (unsigned i = 0; i < e; ++i)
                put(eightBit ? data[pos + i] : (i & 1) ? (data[pos + i / 2] & 15) : (data[pos + i / 2] >> 4));
            // Literal blocks are padded to an even length: 5 four-bit indices fill 3 bytes and
            // advance pos by 4.
            pos += bytes + (bytes & 1);
        }
    }
    return drawn;
}

}  // namespace

bool KImageHandlerBmp::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    BmpInfo info;
    if (data == nullptr || !readInfo(data, size, info))
        return false;

    PixelForm form = PixelForm::Index8;
    bool hasAlpha = false;
    bool runLength = info.compression == 1 || info.compression == 2;
    if (info.compression == 1 && info.bits != 8) {
        KLog::print("BMP: unsupported bit depth of %d for RLE8 method", info.bits);
        return false;
    }
    if (info.compression == 2 && info.bits != 4) {
        KLog::print("BMP: unsupported bit depth of %d for RLE4 method", info.bits);
        return false;
    }
    if (info.compression < 0 || info.compression > 3) {
        KLog::print("BMP: unsupported compression method %d", info.compression);
        return false;
    }
    if (!runLength && !choosePixelForm(info, form, hasAlpha))
        return false;
    // Sizes come from the header: the data must be able to fill the image
    // before the image is allocated. Run-length data that ends before it has
    // drawn one row's worth of pixels is refused, so a few bytes cannot
    // stand for a huge blank image.
    const bool eightBit = info.compression == 1;
    if (!runLength && !rowsFit(size, info))
        return false;
    if (runLength && decodeRunLength(data, size, info, eightBit, nullptr, info.width) < info.width) {
        KLog::print("BMP: run-length data ends before the first row is drawn");
        return false;
    }

    KPixelArray pixels;
    if (!allocateImagePixels(pixels, info.width, info.height, "BMP"))
        return false;
    if (runLength)
        decodeRunLength(data, size, info, eightBit, pixels.Get(), info.width * info.height);
    else
        decodeRows(data, info, form, pixels.Get());
    target.Set(int(info.width), int(info.height), hasAlpha, pixels);
    return true;
}

bool KImageHandlerBmp::encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int)
{
    if (!canEncode(source, "BMP"))
        return false;
    const bool alpha = source.HasAlpha();
    const uint64_t width = uint64_t(source.GetWidth()), height = uint64_t(source.GetHeight());
    const uint64_t bytesPerPixel = alpha ? 4 : 3;
    const uint64_t stride = (width * bytesPerPixel + 3) & ~uint64_t(3);
    const uint64_t fileSize = 54 + stride * height;
    // The size is returned through an int, so a larger file is refused before the output is
    // allocated.
    if (fileSize > uint64_t(INT_MAX)) {
        KLog::print("BMP: image of %d x %d pixels is too large to encode", source.GetWidth(), source.GetHeight());
        return false;
    }
    unsigned char* out = new unsigned char[fileSize];
    std::memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    writeLE32(out + 2, uint32_t(fileSize));
    writeLE32(out + 10, 54);
    writeLE32(out + 14, 40);
    writeLE32(out + 18, uint32_t(width));
    // A positive height tells a reader that the bottom row comes first, the order in which the
    // loop below writes.
    writeLE32(out + 22, uint32_t(height));
    writeLE16(out + 26, 1);
    writeLE16(out + 28, uint32_t(bytesPerPixel * 8));
    writeLE32(out + 38, 2835);
    writeLE32(out + 42, 2835);

    KPixelArray pixels = source.GetPixels();
    for (uint64_t i = 0; i < height; ++i) {
        const uint32_t* src = pixels.Get() + (height - 1 - i) * width;
        unsigned char* dst = out + 54 + i * stride;
        unsigned char* end = dst + stride;
        for (uint64_t x = 0; x < width; ++x) {
            uint32_t p = src[x];
            *dst++ = uint8_t(p >> 16);
            *dst++ = uint8_t(p >> 8);
            *dst++ = uint8_t(p);
            if (alpha)
                *dst++ = uint8_t(p >> 24);
        }
        // The block from new[] is uninitialised, so the 0 to 3 padding bytes have to be cleared
        // here.
        std::memset(dst, 0, size_t(end - dst));
    }
    *outData = out;
    *outSize = int(fileSize);
    return true;
}
