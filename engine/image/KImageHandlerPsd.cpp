/*
 * Turns the merged image of a PSD file into RGBA pixels and refuses to write the format. decode
 * moves m_pos from front to back over the fixed header, three length-prefixed sections, the
 * compression word and then the channel planes. readSample hands out plane samples one at a time
 * and keeps the PackBits run state in members, so planes have to be read in file order. Samples
 * gather in the bytes of each pixel, and the modes that need it get a closing pass, through the
 * palette or labToRgb for instance.
 */
#include "engine/image/KImageHandlerPsd.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

namespace {

// Largest width or height accepted from a header.
constexpr uint32_t kMaxSide = 30000;

// The values are those of the header's colour-mode field, which decode compares directly, so they
// must not be renumbered.
enum Mode { kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kLab = 9 };

// Undoes the Lab curve: a cube, or a straight line near black. For lightness 0, f is 16/116 and
// its cube about 0.0026, so the line is taken and gives 0.
double labCurve(double f)
{
    double f3 = f * f * f;
    return f3 > 0.008856 ? f3 : (f - 16.0 / 116.0) / 7.787;
}

// Applies the sRGB transfer curve and scales by 256 with truncation. Linear 0.5 becomes about
// 0.735 and so 188; linear 1.0 reaches 256 and relies on the clamp to become 255.
uint32_t toByte(double linear)
{
    double v = linear > 0.0031308 ? 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055 : 12.92 * linear;
    // Colours outside the RGB gamut are clamped, never wrapped.
    double scaled = std::trunc(v * 256.0);
    return uint32_t(std::clamp(scaled, 0.0, 255.0));
}

// Logs why a file is refused ("PSD: " and the reason) and returns false.
[[gnu::format(printf, 1, 2)]] bool refuse(const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    KLog::print("PSD: %s", reason);
    return false;
}

}  // namespace

uint32_t KImageHandlerPsd::labToRgb(int l, int a, int b)
{
    // Brings 0..255 to whole lightness steps of 0..99: 255 / 2.56 is 99.6, cut to 99. For a and b
    // the neutral value is 128, which leaves fx and fz equal to fy.
    int lightness = int(l / 2.56);
    double fy = (lightness + 16) / 116.0;
    double fx = (a - 128) / 500.0 + fy;
    double fz = fy - (b - 128) / 200.0;
    // X, Y and Z are scaled by the D65 white point, which the XYZ to linear sRGB matrix below
    // expects.
    double x = 95.047 * labCurve(fx) / 100.0;
    double y = 100.0 * labCurve(fy) / 100.0;
    double z = 108.883 * labCurve(fz) / 100.0;
    double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    double bl = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    return packPixel(toByte(r), toByte(g), toByte(bl), 255);
}

// Yields one 8-bit sample whatever the depth. Each bounds test compares the bytes left with the
// bytes needed, which can't wrap because m_pos never passes m_size.
bool KImageHandlerPsd::readSample(uint8_t& sample)
{
    const uint64_t n = uint64_t(m_bytesPerSample);
    if (!m_packBits) {
        if (m_size - m_pos < n)
            return false;
        // 16-bit samples are big-endian, so the first byte is the high one: 0x12 0x34 gives 0x12,
        // and the step of n skips the low byte.
        sample = m_data[m_pos];
        m_pos += n;
        return true;
    }
    // A loop, not a single test, because a no-op header leaves the run empty and another header
    // must follow.
    while (m_runLeft == 0) {
        if (m_pos >= m_size)
            return false;
        unsigned header = m_data[m_pos++];
        if (header == 128)
            continue;  // PackBits' no-op header (writers pad rows with it)
        m_runRepeats = header >= 128;
        // Header 255 repeats the next sample 2 times and 129 repeats it 128 times; headers 0 to
        // 127 announce 1 to 128 literal samples.
        m_runLeft = m_runRepeats ? 257 - header : header + 1;
        if (m_runRepeats) {
            if (m_size - m_pos < n)
                return false;
            m_runValue = m_data[m_pos];
            m_pos += n;
        }
    }
    // What remains of the run stays in the members for the next call, even when that call belongs
    // to another row or plane.
    --m_runLeft;
    if (m_runRepeats) {
        sample = uint8_t(m_runValue);
        return true;
    }
    if (m_size - m_pos < n)
        return false;
    sample = m_data[m_pos];
    m_pos += n;
    return true;
}

bool KImageHandlerPsd::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    // The fixed header is 26 bytes, so the reads at fixed offsets below stay inside the data.
    if (data == nullptr || size <= 25)
        return refuse("file is too short");
    if (std::memcmp(data, "8BPS", 4) != 0 || readBE16(data + 4) != 1)
        return refuse("not a version 1 PSD file");
    const unsigned channels = readBE16(data + 12);
    const uint32_t height = readBE32(data + 14), width = readBE32(data + 18);
    const unsigned depth = readBE16(data + 22), mode = readBE16(data + 24);
    if (channels < 1 || channels > 24)
        return refuse("unsupported channel count of %u", channels);
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return refuse("invalid image size of %u x %u", unsigned(width), unsigned(height));
    if (depth != 1 && depth != 8 && depth != 16)
        return refuse("unsupported bit depth of %u", depth);

    m_data = data;
    m_size = size;
    m_pos = 26;
    uint32_t palette[256];
    std::fill(palette, palette + 256, packPixel(0, 0, 0, 255));
    // Colour-mode data, image resources, layers and masks: length-prefixed.
    for (int section = 0; section < 3; ++section) {
        if (m_size - m_pos < 4)
            return refuse("file ends in section %d of the header", section + 1);
        uint64_t length = readBE32(data + m_pos);
        m_pos += 4;
        if (m_size - m_pos < length)
            return refuse("section %d of %llu bytes runs past the end of the file", section + 1,
                          (unsigned long long)length);
        if (section == 0 && mode == kIndexed) {
            if (length % 3 != 0)
                return refuse("palette of %llu bytes is not made of RGB triples", (unsigned long long)length);
            const uint64_t entries = length / 3;
            const unsigned char* table = data + m_pos;
            // The table is planar: all reds, then all greens, then all blues. With 768 bytes,
            // entry 5 comes from offsets 5, 261 and 517. Entries the file lacks stay opaque black.
            for (uint64_t i = 0; i < entries && i < 256; ++i)
                palette[i] = packPixel(table[i], table[entries + i], table[2 * entries + i], 255);
        }
        m_pos += length;
    }

    if (m_size - m_pos < 2)
        return refuse("file ends before the image data");
    const unsigned compression = readBE16(data + m_pos);
    m_pos += 2;
    if (compression > 1)
        return refuse("unsupported compression method %u", compression);
    if (depth == 1)
        return refuse("unsupported bit depth of 1");
    m_bytesPerSample = depth == 16 ? 2 : 1;
    m_packBits = compression == 1;
    // A decode that failed inside a run leaves these set, so they are cleared before the handler
    // reads another file.
    m_runLeft = 0;
    m_runRepeats = false;
    if (m_packBits) {
        // The table has a 2-byte length for each row of every channel, unused ones included: 3
        // channels of 100 rows take 600 bytes. It is only skipped, since readSample finds the run
        // boundaries itself.
        const uint64_t table = uint64_t(channels) * height * 2;
        if (m_size - m_pos < table)
            return refuse("PackBits row table runs past the end of the file");
        m_pos += table;
    }

    unsigned used;
    switch (mode) {
    case kGrey: used = std::min(channels, 2u); break;
    case kIndexed:
        if (channels != 1 && depth != 8)
            return refuse("indexed image with %u channels at %u bits", channels, depth);
        used = 1;
        break;
    case kRgb: used = std::min(channels, 4u); break;
    case kCmyk: used = std::min(channels, 5u); break;
    case kLab:
        if (depth != 8)
            return refuse("Lab image at %u bits", depth);
        used = std::min(channels, 4u);
        break;
    default: return refuse("unsupported colour mode %u", mode);
    }
    // Raw data must hold every plane that is read.
    const uint64_t count = uint64_t(width) * height;
    // Dividing counts the whole planes present. At 100 x 50 pixels and 16 bits a plane is 10000
    // bytes, so 29999 bytes hold 2 planes and an RGB image is refused.
    if (!m_packBits && (m_size - m_pos) / (count * uint64_t(m_bytesPerSample)) < used)
        return refuse("raw image data is shorter than its %u planes", used);
    // PackBits gives at most 129 samples for every 2 bytes (3 at 16 bits).
    if (m_packBits && (m_size - m_pos) * 129 / uint64_t(1 + m_bytesPerSample) < count * used)
        return refuse("PackBits image data is too short for its %u planes", used);

    KPixelArray pixels;
    if (!allocateImagePixels(pixels, width, height, "PSD"))
        return false;  // allocateImagePixels logged why
    uint32_t* out = pixels.Get();
    // Plane by plane: each channel's samples go into one byte of the pixel,
    // then a pass per mode turns those bytes into the final colour.
    std::fill(out, out + count, packPixel(0, 0, 0, 255));
    for (unsigned c = 0; c < used; ++c) {
        // Grey and indexed images put plane 0 in the low byte and a second plane in alpha.
        // Otherwise planes 0 to 3 fill bytes 0 to 3, and the fifth CMYK plane goes to alpha.
        const int shift = (mode == kGrey || mode == kIndexed) ? (c == 0 ? 0 : 24) : (c < 4 ? int(c) * 8 : 24);
        if (mode == kCmyk && c == 3)
            continue;  // K is read into its own pass below
        const uint32_t keep = ~(uint32_t(0xFF) << shift);
        for (uint64_t i = 0; i < count; ++i) {
            uint8_t s;
            if (!readSample(s))
                return refuse("image data ends in plane %u", c + 1);
            out[i] = (out[i] & keep) | (uint32_t(s) << shift);
        }
        // K has to be consumed here, straight after the third plane, because the stream can't be
        // rewound and the alpha plane comes next.
        if (mode == kCmyk && c == 2 && used >= 4) {
            // Fourth plane K scales C, M, Y; a fifth plane (alpha) follows it.
            for (uint64_t i = 0; i < count; ++i) {
                uint8_t k;
                if (!readSample(k))
                    return refuse("image data ends in the K plane");
                uint32_t p = out[i];
                // A K sample of 255 means no black ink and 0 means full black. With k = 128 a
                // colour byte of 200 becomes 25600 >> 8 = 100.
                out[i] = packPixel((k * (p & 0xFF)) >> 8, (k * ((p >> 8) & 0xFF)) >> 8, (k * ((p >> 16) & 0xFF)) >> 8,
                                   p >> 24);
            }
        }
    }

    switch (mode) {
    case kGrey:
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t g = out[i] & 0xFF;
            out[i] = packPixel(g, g, g, out[i] >> 24);
        }
        break;
    case kIndexed:
        for (uint64_t i = 0; i < count; ++i)
            out[i] = palette[out[i] & 0xFF];
        break;
    case kCmyk:
        if (used < 4) {  // no K plane: K = 0
            for (uint64_t i = 0; i < count; ++i)
                out[i] &= 0xFF000000u;
        }
        break;
    case kLab:
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t p = out[i];
            // labToRgb returns an opaque pixel, so its alpha is masked off and the one read from
            // the file, or the initial 255, is kept.
            out[i] = (labToRgb(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)) & 0x00FFFFFFu) |
                     (p & 0xFF000000u);
        }
        break;
    default: break;
    }
    // The target is touched only here, so a refused file leaves it unchanged. The alpha flag is
    // passed as true without looking at the pixels.
    target.Set(int(width), int(height), true, pixels);
    return true;
}

bool KImageHandlerPsd::encode(unsigned char**, int*, const KImageBuffer&, int)
{
    KLog::print("PSD: encoding isn't supported");
    return false;
}
