#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "engine/render/KBatch.h"
#include "engine/render/KGraphicDeferred.h"
#include "engine/render/KShaderProgram.h"
#include "tests/engine/render/DeferredTestSupport.h"

namespace {

KPixelRef pixelsOf(int32_t side, uint32_t value)
{
    KPixelRef pixels;
    pixels.Allocate(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int32_t i = 0; i < side * side; ++i)
        pixels[static_cast<size_t>(i)] = value;
    return pixels;
}

// The shell's order with a game thread: the main thread flushes, wakes the
// update thread, replays and presents the frame recorded before, waits for
// the update thread to go idle and discards. Meanwhile a loader thread makes,
// uploads and drops pictures. Every replayed frame must carry exactly what
// its pass recorded.
TEST(DeferredRendererThreads, OneThreadRecordsFrameNPlusOneWhileAnotherReplaysFrameN)
{
    DeferredFixture f;
    constexpr int kFrames = 40;
    constexpr int kQuads = 50;
    std::binary_semaphore wake(0);
    std::binary_semaphore idle(0);
    std::atomic<bool> stop{false};
    std::atomic<int> recordedFrame{0};

    std::unique_ptr<KGraphic> picture(f.renderer.createGraphic());

    std::thread update([&] {
        KBatch batch;
        batch.allocate(60);  // ten quads per draw
        for (;;) {
            wake.acquire();
            if (stop)
                break;
            const int n = ++recordedFrame;
            if (n == 1)
                picture->makePictureFromArray(pixelsOf(32, 0xFFFFFFFFu), 32, 32, true, true);
            f.renderer.setClearColor(static_cast<float>(n), 0, 0, 1);
            batch.begin(picture.get());
            for (int q = 0; q < kQuads; ++q)
                batch.addRect(0, 0, 32, 32, static_cast<float>(n), static_cast<float>(q));
            batch.flush();
            idle.release();
        }
    });

    std::atomic<bool> loading{true};
    std::thread loader([&] {
        uint32_t value = 1;
        while (loading) {
            std::unique_ptr<KGraphic> loaded(f.renderer.createGraphic());
            loaded->makePictureFromArray(pixelsOf(16, value++), 16, 16, true, false);
            loaded->setFilter(true);
            std::this_thread::yield();
        }
    });

    for (int frame = 1; frame <= kFrames; ++frame) {
        f.renderer.flushDynamicGeometry();
        wake.release();
        f.backEnd->clearRecord();
        f.renderer.replay(false);
        f.renderer.flipBackBuffer();
        if (frame > 1) {
            // This pass showed the frame recorded in the pass before.
            const int shown = frame - 1;
            ASSERT_EQ(f.backEnd->draws.size(), static_cast<size_t>(kQuads / 10)) << frame;
            const float o = KRenderSystem::pixelOffset;
            for (const auto& draw : f.backEnd->draws) {
                ASSERT_TRUE(draw.resolved);
                ASSERT_EQ(draw.vertices.size(), 60u);
                EXPECT_FLOAT_EQ(draw.vertices[0].x - o, static_cast<float>(shown)) << frame;
            }
            char expected[64];
            std::snprintf(expected, sizeof(expected), "setClearColor %d 0 0 1", shown);
            EXPECT_EQ(f.backEnd->count(expected), 1) << frame;
        }
        idle.acquire();
        f.renderer.discardFrame();
    }
    loading = false;
    loader.join();
    stop = true;
    wake.release();
    update.join();
    picture.reset();
    for (int i = 0; i < 4; ++i) {
        f.renderer.flushDynamicGeometry();
        f.renderer.replay(false);
        f.renderer.discardFrame();
    }
    EXPECT_EQ(f.backEnd->graphicsAlive, 0);
    EXPECT_EQ(f.renderer.livePictures(), 0u);
}

// A program loaded by the update thread is loaded on the device by the main
// thread when it replays that frame, while the update thread records the
// next one and asks the program what the load left. The answers must come
// from the last replayed load, never from the device while it loads.
TEST(DeferredRendererThreads, AProgramLoadedAtReplayAnswersTheRecordingThreadFromTheFrameAfter)
{
    DeferredFixture f;
    constexpr int kFrames = 6;
    struct Seen {
        bool valid = false;
        bool tint = false;
        bool other = false;
        size_t uniforms = 0;
        bool failedLoaded = true;
    };
    std::vector<Seen> seen(kFrames + 1);
    std::unique_ptr<KShaderProgram> program;
    std::unique_ptr<KShaderProgram> failed;
    std::binary_semaphore wake(0);
    std::binary_semaphore idle(0);

    std::thread update([&] {
        for (int n = 1; n <= kFrames; ++n) {
            wake.acquire();
            if (n == 1) {
                program.reset(f.renderer.createShaderProgram());
                failed.reset(f.renderer.createShaderProgram());
                EXPECT_TRUE(program->loadShaderProgramStr("Tint:3", "Gain:0"));
                EXPECT_TRUE(failed->loadShaderProgramStr("fail", nullptr));  // answered at replay
            }
            Seen& s = seen[static_cast<size_t>(n)];
            s.valid = program->isValid();
            s.tint = program->hasUniform("Tint");
            s.other = program->hasUniform("other");
            s.uniforms = program->getUniforms().size();
            s.failedLoaded = failed->isLoaded();
            EXPECT_TRUE(program->setUniformVec4f("Tint", 1, 2, 3, static_cast<float>(n)));
            if (n == kFrames) {
                program.reset();
                failed.reset();
            }
            idle.release();
        }
    });
    for (int frame = 1; frame <= kFrames; ++frame) {
        f.renderer.flushDynamicGeometry();
        wake.release();
        f.renderer.replay(false);
        f.renderer.flipBackBuffer();
        idle.acquire();
        f.renderer.discardFrame();
    }
    update.join();
    for (int i = 0; i < 4; ++i)
        f.frame();

    // Before any replay: not valid, every name taken as present.
    EXPECT_FALSE(seen[1].valid);
    EXPECT_TRUE(seen[1].other);
    EXPECT_TRUE(seen[1].failedLoaded);
    for (int n = 3; n <= kFrames; ++n) {
        SCOPED_TRACE(n);
        const Seen& s = seen[static_cast<size_t>(n)];
        EXPECT_TRUE(s.valid);
        EXPECT_TRUE(s.tint);
        EXPECT_FALSE(s.other);
        EXPECT_EQ(s.uniforms, 2u);
        EXPECT_FALSE(s.failedLoaded);
    }
    EXPECT_EQ(f.backEnd->programsAlive, 0);
}

// A render target made and drawn into by the update thread becomes one on
// the device when the main thread replays that frame, while the update
// thread asks each frame whether it is one and whether its content is lost.
TEST(DeferredRendererThreads, ARenderTargetMadeAtReplayAnswersTheRecordingThread)
{
    DeferredFixture f;
    constexpr int kFrames = 5;
    std::vector<int> target(kFrames + 1, -1);
    std::vector<int> lost(kFrames + 1, -1);
    std::unique_ptr<KGraphic> picture;
    std::binary_semaphore wake(0);
    std::binary_semaphore idle(0);

    std::thread update([&] {
        for (int n = 1; n <= kFrames; ++n) {
            wake.acquire();
            if (n == 1) {
                picture.reset(f.renderer.createGraphic());
                EXPECT_TRUE(picture->makeRenderTarget(64, 64, true, true, false));
                picture->beginRenderToTarget();
                picture->endRenderToTarget();
            }
            target[static_cast<size_t>(n)] = picture->isRenderTarget() ? 1 : 0;
            lost[static_cast<size_t>(n)] = picture->isContentLost() ? 1 : 0;
            if (n == kFrames)
                picture.reset();
            idle.release();
        }
    });
    for (int frame = 1; frame <= kFrames; ++frame) {
        f.renderer.flushDynamicGeometry();
        wake.release();
        f.renderer.replay(false);
        f.renderer.flipBackBuffer();
        idle.acquire();
        f.renderer.discardFrame();
    }
    update.join();
    for (int i = 0; i < 4; ++i)
        f.frame();

    // Recorded, not yet replayed: the device piece is no target yet.
    EXPECT_EQ(target[1], 0);
    EXPECT_EQ(lost[1], 1);
    for (int n = 3; n <= kFrames; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(target[static_cast<size_t>(n)], 1);
        EXPECT_EQ(lost[static_cast<size_t>(n)], 0);  // drawn into at the first replay
    }
    EXPECT_EQ(f.backEnd->graphicsAlive, 0);
}

}  // namespace
