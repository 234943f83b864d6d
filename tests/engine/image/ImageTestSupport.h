/*
 * Loads or builds image data, decodes it and measures how close the pixels are, for the image
 * tests. Bytes come from a fixture file or a ByteWriter, pass through decode into a KImageBuffer,
 * and come back as plain vectors that can be compared. Pixels are 32-bit values with red in the
 * lowest byte, stored row by row, and the packing and comparison helpers all rely on that layout.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/image/KImageBuffer.h"
#include "engine/system/KLog.h"
#include "tests/support/log/LogCapture.h"

namespace image_test {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector, not a test failure.
inline Bytes readFixture(const std::string& name)
{
    std::ifstream in(std::string(VELTRA_FIXTURES) + "/image/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// rgba(1, 2, 3, 4) is 0x04030201. Components are not masked, so a value above 255 spills into the
// next channel.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline std::vector<uint32_t> pixelsOf(const KImageBuffer& image)
{
    KPixelArray p = image.GetPixels();
    if (!p)
        return {};
    return std::vector<uint32_t>(p.Get(), p.Get() + std::size_t(image.GetWidth()) * image.GetHeight());
}

// The image must hold pixels and the position must lie inside it; nothing is checked. At width 3,
// (2, 1) is index 5.
inline uint32_t pixelAt(const KImageBuffer& image, int x, int y)
{
    return image.GetPixels()[std::size_t(y) * image.GetWidth() + x];
}

inline bool decode(KImageBuffer& image, KImageType type, const Bytes& data)
{
    return image.Decode(type, data.data(), int(data.size()));
}

// A buffer holding the given pixels.
inline KImageBuffer makeImage(int width, int height, const std::vector<uint32_t>& pixels, bool hasAlpha = false)
{
    KPixelArray array;
    // Sized from the list, so the caller must pass exactly width * height pixels.
    array.Allocate(pixels.size());
    std::copy(pixels.begin(), pixels.end(), array.Get());
    KImageBuffer image;
    image.Set(width, height, hasAlpha, array);
    return image;
}

// Little-endian byte builder for hand-made files.
struct ByteWriter {
    Bytes bytes;
    // Keeps only the low 8 bits, which lets the wider writers pass shifted values unmasked:
    // u16(0x1234) appends 34 12, be16 appends 12 34.
    ByteWriter& u8(unsigned v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    ByteWriter& u16(unsigned v) { return u8(v).u8(v >> 8); }
    ByteWriter& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    ByteWriter& be16(unsigned v) { return u8(v >> 8).u8(v); }
    ByteWriter& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    ByteWriter& raw(std::initializer_list<unsigned> list)
    {
        for (unsigned v : list)
            u8(v);
        return *this;
    }
    ByteWriter& raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The terminating zero is not written.
    ByteWriter& text(const char* s)
    {
        while (*s)
            u8(uint8_t(*s++));
        return *this;
    }
    std::size_t size() const { return bytes.size(); }
};

// Sends the log to a temporary file for the test's lifetime; log() reads it.
class LogTest : public ::testing::Test {
protected:
    std::string log() const { return m_log.text(); }
    bool logged(const std::string& line) const { return m_log.contains(line); }

private:
    // GoogleTest builds a new fixture object for each test, so each gets its own capture.
    testsupport::LogCapture m_log;
};

}  // namespace image_test

namespace image_test {

// Peak signal-to-noise ratio of the colour channels, in dB.
inline double psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Lists that cannot be compared score the worst value, failing any positive threshold.
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            double d = double((a[i] >> (8 * c)) & 0xFF) - double((b[i] >> (8 * c)) & 0xFF);
            sum += d * d;
        }
    double mse = sum / double(a.size() * 3);
    // Equal images would divide by zero, so they score 99. If every channel is off by 1, mse is 1
    // and the result about 48.1 dB.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Largest difference of any channel between two same-sized pixel lists.
inline int maxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Channels differ by at most 255, so 256 marks a size mismatch and exceeds any real
    // difference.
    int worst = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF)));
    return worst;
}

}  // namespace image_test
