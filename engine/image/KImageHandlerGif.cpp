/*
 * Decodes the first image of a GIF into opaque pixels and refuses to encode. The decoder walks the
 * blocks after the header, skips extensions, and at the first image descriptor runs decodeLzw
 * twice: once without a canvas to see whether a row can be filled, then again to paint. decodeLzw
 * and readCode share the bit buffer, code width and read position held in members, so m_pos and
 * m_end must be set before each run. Colours come from one palette that a frame's own table may
 * partly overwrite.
 */
#include "engine/image/KImageHandlerGif.h"

#include <algorithm>
#include <cstring>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

namespace {

// Reads n = 1 << ((packed & 7) + 1) colour-table entries (red, green, blue)
// into the first n palette entries.
unsigned readColourTable(const unsigned char* at, unsigned packed, uint32_t* palette)
{
    // n runs from 2 to 256, and the caller must have checked that 3 * n bytes are there. Entries
    // from n on keep their colours, so a frame's short table overlays the global one.
    unsigned n = 1u << ((packed & 7) + 1);
    for (unsigned i = 0; i < n; ++i)
        palette[i] = packPixel(at[3 * i], at[3 * i + 1], at[3 * i + 2], 255);
    return n;
}

// Image rows in the order an interlaced or plain image stores them.
class RowOrder {
public:
    RowOrder(int64_t height, bool interlaced) : m_height(height), m_interlaced(interlaced) {}
    int64_t row() const { return m_row; }
    // Interlaced rows come in four passes; a height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    void next()
    {
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        if (!m_interlaced) {
            ++m_row;
            return;
        }
        m_row += kStep[m_pass];
        // A low image can miss whole passes, hence a loop: with height 2, rows 8, 4 and 2 are
        // passed over to reach row 1.
        while (m_row >= m_height && m_pass < 3)
            m_row = kStart[++m_pass];
    }

private:
    int64_t m_height;
    bool m_interlaced;
    int m_pass = 0;
    int64_t m_row = 0;
};

}  // namespace

// Takes the next m_width bits, lowest first, across data-block borders. At the end of the data it
// sets m_stop and returns 0, which is also a valid code, so callers test the flag. With width 3
// the byte 0x8C gives 4, then 1, and leaves two bits.
int KImageHandlerGif::readCode()
{
    while (m_bitsHeld < m_width) {
        if (m_blockLeft == 0) {
            if (m_pos >= m_end) {
                m_stop = true;
                return 0;
            }
            m_blockLeft = *m_pos++;
            if (m_blockLeft == 0)
                m_blockLeft = 256;
        }
        if (m_pos >= m_end) {
            m_stop = true;
            return 0;
        }
        m_bitBuffer |= uint32_t(*m_pos++) << m_bitsHeld;
        m_bitsHeld += 8;
        --m_blockLeft;
    }
    int code = int(m_bitBuffer & ((1u << m_width) - 1));
    m_bitBuffer >>= m_width;
    m_bitsHeld -= m_width;
    return code;
}

bool KImageHandlerGif::decodeLzw(const Frame& frame, const uint32_t* palette, int64_t wanted, int64_t* written)
{
    *written = 0;
    if (m_pos >= m_end)
        return true;
    int minSize = *m_pos++;
    if (minSize < 1 || minSize > 11) {
        KLog::print("GIF: invalid LZW minimum code size %d", minSize);
        return false;
    }
    // Everything is reset because decode runs this twice on the same object.
    m_stop = false;
    m_bitsHeld = 0;
    m_bitBuffer = 0;
    m_blockLeft = 0;
    m_clear = 1 << minSize;
    m_initialWidth = minSize + 1;
    m_width = m_initialWidth;
    m_highest = (1 << m_width) - 1;
    // A zeroed entry leads to index 0, which ends the chain if a code reaches an entry not yet
    // set.
    std::memset(m_prefix, 0, sizeof(m_prefix));
    std::memset(m_suffix, 0, sizeof(m_suffix));
    const int end = m_clear + 1;
    int next = m_clear + 2;

    const int64_t total = std::min(frame.width * frame.height, wanted);
    int64_t x = 0;
    RowOrder rows(frame.height, frame.interlaced);
    // Indices from the data may exceed the 256-entry palette: clamped.
    auto write = [&](unsigned index) {
        if (*written >= total)
            return;
        if (frame.canvas)
            frame.canvas[(frame.top + rows.row()) * frame.canvasWidth + frame.left + x] =
                palette[std::min(index, 255u)];
        ++*written;
        if (++x == frame.width) {
            x = 0;
            rows.next();
        }
    };

    readCode();  // the leading clear code
    bool afterClear = true;
    int previous = 0;
    uint8_t firstChar = 0;
    uint8_t stack[4096];
    while (*written < total && !m_stop) {
        int code = readCode();
        if (m_stop || code == end)
            break;
        if (code == m_clear) {
            m_width = m_initialWidth;
            m_highest = (1 << m_width) - 1;
            next = m_clear + 2;
            afterClear = true;
            continue;
        }
        // The first code after a clear has no predecessor, so it is written directly and adds no
        // table entry.
        if (afterClear) {
            firstChar = uint8_t(std::min(code, 255));
            write(firstChar);
            previous = code;
            afterClear = false;
            continue;
        }
        if (code > next) {
            KLog::print("GIF: invalid LZW code");
            break;
        }
        int sp = 0;
        int c = code;
        // This code is only now being defined: the previous string followed by its own first
        // index. With m_clear 4 and next 6, code 1 writes 1 and code 6 then writes 1, 1.
        if (code == next) {
            stack[sp++] = firstChar;
            c = previous;
        }
        bool overflow = false;
        while (c > end) {
            // Entries left from before a clear can link in a circle; this limit ends such a chain.
            if (sp >= 4096) {
                overflow = true;
                break;
            }
            stack[sp++] = m_suffix[c];
            c = int(m_prefix[c]);
        }
        if (overflow || sp >= 4096) {
            KLog::print("GIF: stack overflow");
            break;
        }
        stack[sp++] = uint8_t(std::min(c, 255));
        uint8_t first = stack[sp - 1];
        while (sp > 0)
            write(stack[--sp]);
        // The new entry is the previous string plus this one's first index. When entry 511 is
        // filled, next becomes 512 and codes grow from 9 to 10 bits. A full table takes no more
        // entries, and codes stay at 12 bits.
        if (next < 4096) {
            m_prefix[next] = uint32_t(previous);
            m_suffix[next] = first;
            ++next;
            if (next > m_highest && m_width < 12) {
                ++m_width;
                m_highest = (1 << m_width) - 1;
            }
        }
        previous = code;
        firstChar = first;
    }
    // Broken data still returns true; the caller judges the result by the pixel count in written.
    return true;
}

bool KImageHandlerGif::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    if (data == nullptr || size <= 12 || std::memcmp(data, "GIF", 3) != 0)
        return false;
    const int64_t screenWidth = readLE16(data + 6), screenHeight = readLE16(data + 8);
    const unsigned flags = data[10], background = data[11];
    uint32_t palette[256];
    // A grey ramp serves files without a colour table and indices past the end of a short one.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = packPixel(i, i, i, 255);

    uint64_t pos = 13;
    if (flags & 0x80) {
        uint64_t n = 1u << ((flags & 7) + 1);
        if (size - 13 < 3 * n + 13)
            return false;
        pos += 3 * readColourTable(data + 13, flags, palette);
    }

    while (pos < size) {
        const unsigned char block = data[pos];
        if (block == 0x21) {
            if (size - pos < 3)
                return false;
            if (data[pos + 1] == 0xF9) {
                pos += uint64_t(data[pos + 2]) + 4;
                continue;
            }
            pos += 2;
            for (;;) {
                if (pos >= size)
                    return false;
                unsigned len = data[pos];
                pos += 1 + len;
                if (len == 0)
                    break;
            }
            continue;
        }
        if (block != 0x2C || size - pos < 10)
            return false;

        const unsigned char* d = data + pos;
        Frame frame{};
        frame.left = readLE16(d + 1);
        frame.top = readLE16(d + 3);
        frame.width = readLE16(d + 5);
        frame.height = readLE16(d + 7);
        const unsigned packed = d[9];
        frame.interlaced = (packed & 0x40) != 0;
        pos += 10;
        if (packed & 0x80) {
            uint64_t n = 1u << ((packed & 7) + 1);
            if (size - (pos - 10) < 3 * n + 23)
                return false;
            pos += 3 * readColourTable(data + pos, packed, palette);
        }

        // A frame whose data ends before its first row is drawn is refused
        // before the canvas is allocated: a few bytes must not stand for a
        // huge blank image.
        const unsigned char* imageData = data + pos;
        m_pos = imageData;
        m_end = data + size;
        int64_t drawn = 0;
        if (!decodeLzw(frame, palette, frame.width, &drawn))
            return false;
        // A frame of width 0 draws 0 pixels, which is not below its width, so empty sizes need
        // their own test.
        if (frame.width == 0 || frame.height == 0 || drawn < frame.width) {
            KLog::print("GIF: image data ends before the first row of the frame is drawn");
            return false;
        }

        // Grows the canvas to hold the whole frame, which keeps decodeLzw's writes inside it: left
        // 100 and width 60 on a screen 120 wide give 160.
        const int64_t canvasWidth = std::max(screenWidth, frame.left + frame.width);
        const int64_t canvasHeight = std::max(screenHeight, frame.top + frame.height);
        KPixelArray pixels;
        if (!allocateImagePixels(pixels, canvasWidth, canvasHeight, "GIF"))
            return false;
        std::fill(pixels.Get(), pixels.Get() + canvasWidth * canvasHeight, palette[background]);
        frame.canvas = pixels.Get();
        frame.canvasWidth = canvasWidth;
        // Rewinds to the start of the image data, since the counting pass moved m_pos.
        m_pos = imageData;
        if (!decodeLzw(frame, palette, frame.width * frame.height, &drawn))
            return false;
        target.Set(int(canvasWidth), int(canvasHeight), false, pixels);
        return true;
    }
    return false;
}

bool KImageHandlerGif::encode(unsigned char**, int*, const KImageBuffer&, int)
{
    KLog::print("GIF: encoding isn't supported");
    return false;
}
