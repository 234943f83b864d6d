#pragma once

// A drawing context that records: an Opal::Graphics drawing on the in-memory
// render system, installed as the application's device for the recorder's
// lifetime. Each draw keeps its vertices (colour and screen position), so
// tests read back what was drawn and in which order.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/KBatch.h"
#include "engine/render/KRenderSystem.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"

namespace testsupport {

class RecordingGraphics {
public:
    RecordingGraphics()
    {
        m_savedOffset = KRenderSystem::pixelOffset;
        KRenderSystem::pixelOffset = 0.0f;
        (void)device.createGameWindow();
        app.renderSystem = &device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device);
        graphics = std::make_unique<Opal::Graphics>(true);
    }
    ~RecordingGraphics()
    {
        graphics.reset();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        KRenderSystem::pixelOffset = m_savedOffset;
    }
    RecordingGraphics(const RecordingGraphics&) = delete;
    RecordingGraphics& operator=(const RecordingGraphics&) = delete;

    Opal::Graphics* get() { return graphics.get(); }

    // The colour of the first vertex of every recorded draw.
    std::vector<Opal::Color> DrawColors() const
    {
        std::vector<Opal::Color> out;
        for (const mockrender::MockDraw& d : device.draws)
            if (!d.vertices.empty()) {
                const KBatchVertex& v = d.vertices.front();
                out.emplace_back(v.r, v.g, v.b, v.a);
            }
        return out;
    }
    // Screen bounds of one draw (y turned back to screen y).
    Opal::RectF Bounds(std::size_t index) const
    {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const KBatchVertex& v : device.draws[index].vertices) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, -v.y);
            y1 = std::max(y1, -v.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    mockrender::MockRenderSystem device;
    TestAppServices app;
    std::unique_ptr<Opal::Graphics> graphics;

private:
    float m_savedOffset = 0.0f;
};

}  // namespace testsupport
