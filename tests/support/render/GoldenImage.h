#pragma once

// Tolerant golden images for tests on the OpenGL back end: a frame read back
// from the device is compared with a committed PNG. Pixels inside solid
// regions of the golden (all eight neighbours the same colour) must match
// exactly; pixels on edges may differ by 2 per channel, which absorbs the
// rasteriser's rounding on diagonal and filtered edges.
//
// With VELTRA_UPDATE_GOLDEN set in the environment the frame is written to
// the golden's path instead (scripts/update_golden.sh does this); on a
// mismatch the frame is written beside the test's working folder as
// "<name>.actual.png" for a look.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"

namespace testsupport {

// The top-left width x height pixels of the frame being drawn, rows top to
// bottom, packed as KImageBuffer pixels (R in the low byte).
inline std::vector<uint32_t> ReadFrame(int width, int height, int frameHeight)
{
    std::vector<uint32_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, frameHeight - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint32_t> out(rows.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y) * width + x] =
                rows[static_cast<std::size_t>(height - 1 - y) * width + x] | 0xFF000000u;
    return out;
}

inline bool WritePng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path)
{
    KPixelArray array;
    array.Allocate(pixels.size());
    std::copy(pixels.begin(), pixels.end(), array.Get());
    KImageBuffer buffer;
    buffer.Set(width, height, false, array);
    unsigned char* data = nullptr;
    int size = 0;
    if (!buffer.Encode(K_IMAGE_PNG, &data, &size, 0))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return static_cast<bool>(out);
}

inline ::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& frame, int width, int height,
                                                const std::string& goldenPath)
{
    const std::string name = std::filesystem::path(goldenPath).stem().string();
    if (std::getenv("VELTRA_UPDATE_GOLDEN") != nullptr) {
        if (!WritePng(frame, width, height, goldenPath))
            return ::testing::AssertionFailure() << "could not write " << goldenPath;
        return ::testing::AssertionSuccess() << "wrote " << goldenPath;
    }
    std::ifstream in(goldenPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KImageBuffer golden;
    if (bytes.empty() || !golden.Decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size())))
        return ::testing::AssertionFailure() << "no golden image at " << goldenPath;
    if (golden.GetWidth() != width || golden.GetHeight() != height)
        return ::testing::AssertionFailure() << "golden is " << golden.GetWidth() << "x" << golden.GetHeight();
    const KPixelArray expected = golden.GetPixels();
    auto at = [&](int x, int y) { return expected.Get()[static_cast<std::size_t>(y) * width + x]; };
    auto channel = [](uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); };
    int mismatches = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t want = at(x, y);
            const uint32_t got = frame[static_cast<std::size_t>(y) * width + x];
            if (want == got)
                continue;
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1 && solid; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height && at(nx, ny) != want)
                        solid = false;
                }
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(channel(want, c) - channel(got, c)));
            if (!solid && worst <= 2)
                continue;
            if (++mismatches <= 5)
                first << " (" << x << ", " << y << ")" << (solid ? " solid" : " edge") << " off by " << worst << ";";
        }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    WritePng(frame, width, height, name + ".actual.png");
    return ::testing::AssertionFailure() << mismatches << " pixels differ from " << goldenPath << ":" << first.str()
                                         << " frame written to " << name << ".actual.png";
}

}  // namespace testsupport
