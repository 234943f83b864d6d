#pragma once

// The drawing-context tests' world: the mock device as the application's
// render system (installed through a test application object), images whose
// pictures live on it, and readers for the draws it recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>

#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"

namespace graphics_test {

using TestApp = testsupport::TestAppServices;

// A mock device that also keeps the full matrices it was given.
class Device : public mockrender::MockRenderSystem {
public:
    void setMatrix(int32_t kind, const Opal::Matrix4& matrix) override
    {
        MockRenderSystem::setMatrix(kind, matrix);
        lastMatrix[kind & 3] = matrix;
    }
    Opal::Matrix4 lastMatrix[4];
};

// Screen-space bounds and texel bounds of one recorded draw.
struct DrawBounds {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    float u0 = FLT_MAX, v0 = FLT_MAX, u1 = -FLT_MAX, v1 = -FLT_MAX;
};

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedOffset = KRenderSystem::pixelOffset;
        KRenderSystem::pixelOffset = 0.0f;
        ASSERT_TRUE(device.createGameWindow());
        app.renderSystem = &device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device);
    }
    void TearDown() override
    {
        images.clear();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        KRenderSystem::pixelOffset = savedOffset;
    }

    // A w × h opaque image with its picture already made.
    Opal::ImageBase* MakeImage(int w, int h)
    {
        auto image = std::make_unique<Opal::ImageBase>(&device);
        Opal::CountedRef<uint32_t[]> pixels;
        pixels.Allocate(static_cast<std::size_t>(w * h));
        std::fill(pixels.Get(), pixels.Get() + w * h, 0xFFFFFFFFu);
        image->SetBits(pixels, w, h);
        image->GetKGraphic();
        images.push_back(std::move(image));
        return images.back().get();
    }

    // Bounds of a draw: positions with y turned back to screen y, texture
    // coordinates in texels of the given texture size.
    static DrawBounds Bounds(const mockrender::MockDraw& draw, float tw = 1.0f, float th = 1.0f)
    {
        DrawBounds b;
        for (const KBatchVertex& v : draw.vertices) {
            b.x0 = std::min(b.x0, v.x);
            b.x1 = std::max(b.x1, v.x);
            b.y0 = std::min(b.y0, -v.y);
            b.y1 = std::max(b.y1, -v.y);
            b.u0 = std::min(b.u0, v.u * tw);
            b.u1 = std::max(b.u1, v.u * tw);
            b.v0 = std::min(b.v0, v.v * th);
            b.v1 = std::max(b.v1, v.v * th);
        }
        return b;
    }

    Device device;
    TestApp app;
    float savedOffset = 0.0f;
    std::vector<std::unique_ptr<Opal::ImageBase>> images;
};

}  // namespace graphics_test
