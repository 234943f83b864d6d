#pragma once

// What the video tests share: the fixture videos of tests/fixtures/video (their
// flat colours, kept in step with make_videos.py, which a test checks), the
// RGB a colour converts to, a clock the test moves by hand, and reading back
// the last frame a picture received.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/KGraphic.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/wait/StateWait.h"

namespace videotest {

struct Yuv {
    int y, u, v;
};

// Frame k of flat.ogv, long.ogv and odd.ogv has colour kColours[k % 6].
inline constexpr std::array<Yuv, 6> kColours = {
    {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}, {128, 128, 128}, {235, 128, 128}}};
// Frames per second of every fixture.
inline constexpr int kFrameMs = 100;

// Frame k of alpha.ogv is flat grey with luma kGreys[k].
inline constexpr std::array<int, 6> kGreys = {10, 16, 128, 200, 235, 250};

// The sound of tone.ogv (with 1 s of pictures) and short.ogg (sound only):
// kSilence seconds of silence, then a sine of kToneHz[c] hertz at amplitude
// kToneLevel[c] in channel c, at kRate sample frames per second.
inline constexpr int kRate = 22050;
inline constexpr int kChannels = 2;
inline constexpr double kSilence = 0.5;
inline constexpr std::array<int, kChannels> kToneHz = {441, 882};
inline constexpr std::array<double, kChannels> kToneLevel = {0.5, 0.25};

inline std::string Fixture(const char* name)
{
    return std::string(VELTRA_FIXTURES).append("/video/").append(name);
}

// The studio-range conversion: 8-bit luma and chroma to R, G, B, A bytes.
inline uint32_t ToRgba(const Yuv& c)
{
    const auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    const int C = (c.y < 16 ? 16 : c.y) - 16, D = c.u - 128, E = c.v - 128;
    return clamp((298 * C + 409 * E + 128) >> 8) | clamp((298 * C - 100 * D - 208 * E - 128) >> 8) << 8 |
           clamp((298 * C + 512 * D + 128) >> 8) << 16 | 0xFF000000u;
}

inline uint32_t FrameRgba(int frame)
{
    return ToRgba(kColours[static_cast<std::size_t>(frame) % kColours.size()]);
}

// A millisecond clock the test sets.
struct ManualClock {
    std::atomic<uint32_t> ms{0};
    auto Function()
    {
        return [this] { return ms.load(); };
    }
};

// True when the picture's last upload is width x height pixels of one colour
// (the texture is padded to powers of two; the padding is not looked at).
inline ::testing::AssertionResult IsFlat(KGraphic* graphic, int width, int height, uint32_t rgba)
{
    auto* texture = graphic ? dynamic_cast<mockrender::MockTexture*>(graphic->getTexture(0, false)) : nullptr;
    if (!texture || texture->pixels.empty())
        return ::testing::AssertionFailure() << "nothing uploaded";
    if (graphic->getWidth() != static_cast<float>(width) || graphic->getHeight() != static_cast<float>(height))
        return ::testing::AssertionFailure() << "picture is " << graphic->getWidth() << "x" << graphic->getHeight();
    const auto pitch = static_cast<std::size_t>(texture->getWidth());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = texture->pixels[y * pitch + static_cast<std::size_t>(x)];
            if (pixel != rgba)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << pixel << ", expected " << rgba;
        }
    return ::testing::AssertionSuccess();
}

// The number of uploads the picture has received.
inline int Uploads(KGraphic* graphic)
{
    auto* texture = graphic ? dynamic_cast<mockrender::MockTexture*>(graphic->getTexture(0, false)) : nullptr;
    return texture ? texture->uploads : 0;
}

// Calls step() until done() holds; false once the state wait runs out.
template <class Step, class Done>
bool StepUntil(Step step, Done done)
{
    const auto deadline = testsupport::StateDeadline();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

}  // namespace videotest
