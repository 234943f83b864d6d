#pragma once

// A recording renderer around the mock back end, with the shell's frame
// cycle as one call.

#include <functional>

#include "engine/render/KDeferredRenderer.h"
#include "tests/engine/render/RenderTestSupport.h"

struct DeferredFixture {
    DeferredFixture() : backEnd(new mockrender::MockRenderSystem), renderer(backEnd)
    {
        renderer.fields().backBufferWidth = 1024;
        renderer.fields().backBufferHeight = 768;
        EXPECT_TRUE(renderer.createGameWindow());
    }

    // One pass of the main loop: flush, update (records), replay the frame
    // recorded before, present, discard.
    void frame(const std::function<void()>& update = {})
    {
        renderer.flushDynamicGeometry();
        if (update)
            update();
        renderer.replay(false);
        renderer.flipBackBuffer();
        renderer.discardFrame();
    }

    mockrender::MockRenderSystem* backEnd;  // owned by the renderer
    KDeferredRenderer renderer;
};
