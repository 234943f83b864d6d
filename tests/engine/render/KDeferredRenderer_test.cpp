/*
 * Checks that render calls are recorded in one pass and carried out on a mock back end in the
 * next, using the mock's log of calls and draws. A pass runs in a fixed order:
 * flushDynamicGeometry starts recording, replay runs what the previous pass recorded,
 * flipBackBuffer presents it and discardFrame closes the pass. The frame helper makes one such
 * pass, with an optional callback that records into it. Some tests spell the steps out to look
 * between them or to leave one out.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/render/KBatch.h"
#include "engine/render/KGeometry.h"
#include "tests/engine/render/DeferredTestSupport.h"

namespace {

// Builds a geometry that has a vertex count but no vertex data of its own: triangles(5) claims 15
// vertices, which the renderer counts as 5 primitives.
KGeometry triangles(int32_t count)
{
    KBufferRange range;
    range.size = 36;
    range.frame = -77;  // a retained range: never resolved through the cache
    KGeometry geometry;
    geometry.addVertexBuffer(range, count * 3, K_PRIMITIVE_TRIANGLE_LIST);
    return geometry;
}

class DeferredRendererTest : public ::testing::Test, public DeferredFixture {};

TEST_F(DeferredRendererTest, ADrawBeforeTheFirstFlushIsCountedButNotDrawn)
{
    // Nothing is recording yet, so the draw returns false, yet its primitives still enter the
    // frame's count.
    EXPECT_FALSE(renderer.drawGeometry(triangles(5)));
    EXPECT_EQ(renderer.getFramePrimitives(), 5);
    renderer.replay(false);
    EXPECT_TRUE(backEnd->draws.empty());
    KTextureStageCommand command;
    renderer.applyTextureCommand(command);  // dropped as well
    EXPECT_EQ(backEnd->count("applyTextureCommand"), 0);
}

TEST_F(DeferredRendererTest, AFrameRecordedInPassNIsShownInPassNPlusOne)
{
    KBatchVertex vertices[3];
    // A recognisable value in the second vertex shows later that this very data reached the back
    // end.
    vertices[1].x = 42.0f;
    frame([&] {
        renderer.setClearColor(1, 0, 0, 1);
        renderer.beginFrame(true);
        KGeometry geometry;
        geometry.addVertices(vertices, 3, K_PRIMITIVE_TRIANGLE_LIST);
        renderer.drawGeometry(geometry);
    });
    // This pass replayed an empty list, since nothing was recorded before it; the calls above are
    // still waiting.
    EXPECT_EQ(backEnd->count("setClearColor"), 0);
    EXPECT_TRUE(backEnd->draws.empty());

    backEnd->clearRecord();
    frame();
    ASSERT_EQ(backEnd->draws.size(), 1u);
    EXPECT_TRUE(backEnd->draws[0].resolved);  // its vertices were still in the other pool
    EXPECT_FLOAT_EQ(backEnd->draws[0].vertices[1].x, 42.0f);
    // Replay keeps the order of recording, so the clear colour is set before beginFrame uses it.
    ASSERT_GE(backEnd->calls.size(), 3u);
    EXPECT_EQ(backEnd->calls[0], "setClearColor 1 0 0 1");
    EXPECT_EQ(backEnd->calls[1], "beginFrame 1");
    EXPECT_EQ(backEnd->calls[2], "drawGeometry 1");
    // One flip for each of the two passes; clearing the mock's record in between does not reset
    // this counter.
    EXPECT_EQ(backEnd->flips, 2);
}

TEST_F(DeferredRendererTest, SkipDrawingReplaysStateButNoDrawing)
{
    Opal::Matrix4 world;
    // The mock logs this matrix element, so the 3 identifies the matrix in the checks below.
    world.m[12] = 3.0f;
    renderer.flushDynamicGeometry();
    renderer.setClearColor(0, 1, 0, 1);
    renderer.setWorldMatrix(world);
    renderer.setMatrix(K_MATRIX_VIEW, world);
    renderer.setClipRect(true, 1, 2, 3, 4);
    renderer.begin3D(true, false, 1);
    renderer.end3D();
    renderer.drawGeometry(triangles(1));
    renderer.setGlobalShaderConstant("kGamma", 2, 0, 0, 0);
    // The pass is closed without a replay; its commands stay queued for the next one.
    renderer.discardFrame();
    renderer.flushDynamicGeometry();
    backEnd->clearRecord();
    // Skipping still applies colours, matrices and clipping, so the back end's state stays current
    // for later frames, while 3D sections, draws and shader constants are left out. The replay
    // still counts as successful.
    EXPECT_TRUE(renderer.replay(true));
    EXPECT_EQ(backEnd->count("setClearColor 0 1 0 1"), 1);
    EXPECT_EQ(backEnd->count("setWorldMatrix 3"), 1);
    EXPECT_EQ(backEnd->count("setMatrix 1 3"), 1);
    EXPECT_EQ(backEnd->count("setClipRect 1 1 2 3 4"), 1);
    EXPECT_EQ(backEnd->count("begin3D"), 0);
    EXPECT_EQ(backEnd->count("end3D"), 0);
    EXPECT_TRUE(backEnd->draws.empty());
    EXPECT_TRUE(backEnd->getGlobalShaderConstants().empty());
    EXPECT_EQ(renderer.getGlobalShaderConstants().size(), 1u);  // kept by the renderer itself
}

TEST_F(DeferredRendererTest, OutsideRecordingStateGoesToTheBackEndAtOnce)
{
    renderer.setClearColor(0, 0, 1, 1);
    EXPECT_EQ(backEnd->count("setClearColor 0 0 1 1"), 1);
    EXPECT_TRUE(renderer.saveBackBuffer("shot.png", 3, 0, 0));
    EXPECT_EQ(backEnd->count("saveBackBuffer shot.png 3 0 0"), 1);

    renderer.flushDynamicGeometry();
    // While recording, true means that the request was queued, not that a picture was saved.
    EXPECT_TRUE(renderer.saveBackBuffer("later.png", 3, 10, 20));
    EXPECT_EQ(backEnd->count("saveBackBuffer later.png"), 0);
    renderer.discardFrame();
    renderer.flushDynamicGeometry();
    renderer.replay(false);
    EXPECT_EQ(backEnd->count("saveBackBuffer later.png 3 10 20"), 1);
}

// The shell's screenshot: taken between replay and flip while the next frame
// is being recorded. It reads the frame just replayed at once; recorded, it
// would land among the next frame's commands (right after its clear).
TEST_F(DeferredRendererTest, AReplayedFrameIsSavedAtOnceWhileTheNextIsRecorded)
{
    // Gives the replay below a frame to show before the picture is saved.
    frame([&] { renderer.beginFrame(true); });
    renderer.flushDynamicGeometry();
    renderer.beginFrame(true);
    backEnd->clearRecord();
    renderer.replay(false);
    EXPECT_TRUE(renderer.saveReplayedFrame("now.png", 3, 8, 6));
    ASSERT_FALSE(backEnd->calls.empty());
    // Being the last call logged, the save came after the replayed commands and so sees the
    // finished frame.
    EXPECT_EQ(backEnd->calls.back(), "saveBackBuffer now.png 3 8 6");
    renderer.discardFrame();

    backEnd->clearRecord();
    frame();
    EXPECT_EQ(backEnd->count("saveBackBuffer"), 0);  // nothing of it was recorded

    // Starts as true so that the false checked below can only come from the call, which is refused
    // off the main thread.
    bool offMain = true;
    std::thread([&] { offMain = renderer.saveReplayedFrame("off.png", 3, 0, 0); }).join();
    EXPECT_FALSE(offMain);
    EXPECT_EQ(backEnd->count("saveBackBuffer off.png"), 0);
}

TEST_F(DeferredRendererTest, The257thCommandGrowsTheListTo512)
{
    renderer.flushDynamicGeometry();
    KRenderCommandList& list = renderer.commandList(renderer.currentSet());
    EXPECT_EQ(list.capacity(), 256);
    // Fills the list exactly; the capacity grows when a command no longer fits, not when the last
    // slot is taken.
    for (int i = 0; i < 256; ++i)
        renderer.end3D();
    EXPECT_EQ(list.capacity(), 256);
    renderer.end3D();
    EXPECT_EQ(list.count(), 257);
    EXPECT_EQ(list.capacity(), 512);
    // Dropping the recorded commands also ends recording.
    renderer.discardRecorded();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(renderer.isRecording());
}

TEST_F(DeferredRendererTest, RunningAveragesOfPrimitivesPerFrame)
{
    struct Step {
        int32_t primitives;
        int32_t average;
    } steps[] = {{800, 800}, {400, 750}, {750, 750}};
    // The first frame sets the average outright; after that it moves an eighth of the way to the
    // new count: (7 * 800 + 400) / 8 = 750. A frame equal to the average leaves it unchanged.
    for (const Step& s : steps) {
        // No recording is open, so the draws are dropped, but they still count towards the frame
        // until the flip resets the count to 0.
        renderer.drawGeometry(triangles(s.primitives));
        renderer.addBatchPrimitives(s.primitives);
        renderer.flipBackBuffer();
        EXPECT_EQ(renderer.getAveragePrimitives(), s.average) << s.primitives;
        EXPECT_EQ(renderer.getAverageBatchPrimitives(), s.average) << s.primitives;
        EXPECT_EQ(renderer.getFramePrimitives(), 0);
    }
}

// The update pass reads the renderer's copy of the back end's state (the
// pixel scale among it) while the main thread replays and presents the frame
// before: the copy takes the back end's state only once the update pass is
// idle, at discardFrame.
TEST_F(DeferredRendererTest, TheMirroredStateFollowsTheBackEndOnlyAtDiscardFrame)
{
    ASSERT_EQ(renderer.getPixelScale(), 1.0f);
    renderer.flushDynamicGeometry();
    // Changes the back end directly, behind the renderer's back, as a resize during replay might.
    backEnd->fields().pixelScale = 2.0f;
    backEnd->fields().backBufferWidth = 640;
    renderer.replay(false);
    renderer.flipBackBuffer();
    // Neither replay nor flip may refresh the copy, since the update pass could be reading it at
    // that time.
    EXPECT_EQ(renderer.getPixelScale(), 1.0f);
    EXPECT_EQ(renderer.fields().backBufferWidth, 1024);
    renderer.discardFrame();
    EXPECT_EQ(renderer.getPixelScale(), 2.0f);
    EXPECT_EQ(renderer.fields().backBufferWidth, 640);
}

TEST_F(DeferredRendererTest, AWrapperKeepsItsDevicePictureUntilTheThirdDiscardFrame)
{
    KGraphic* picture = renderer.createGraphic();
    // The device picture is made together with its wrapper, even outside recording.
    EXPECT_EQ(backEnd->graphicsAlive, 1);
    renderer.flushDynamicGeometry();
    // Recorded commands may still refer to the device picture, so deleting the wrapper must not
    // free it at once; the count of passes starts here.
    delete picture;
    renderer.replay(false);
    renderer.discardFrame();  // first
    EXPECT_EQ(backEnd->graphicsAlive, 1);
    frame();  // second
    EXPECT_EQ(backEnd->graphicsAlive, 1);
    frame();  // third
    EXPECT_EQ(backEnd->graphicsAlive, 0);
}

TEST_F(DeferredRendererTest, TheRendererNeverReportsALostDevice)
{
    // The back end reports trouble, but callers of the renderer must go on seeing a usable device.
    backEnd->deviceLost = true;
    backEnd->deviceUsable = false;
    EXPECT_FALSE(renderer.isDeviceLost());
    EXPECT_TRUE(renderer.isDeviceUsable());
    EXPECT_EQ(renderer.getType(), K_RENDER_OPENGL);
    EXPECT_TRUE(renderer.isCapable(K_CAPS_SHADERS));
    // Batches must draw through the recording renderer, not straight to the back end.
    EXPECT_EQ(KBatch::getRenderSystem(), &renderer);
}

TEST_F(DeferredRendererTest, CommandsWithoutATargetOrWithUnknownCodesFail)
{
    renderer.flushDynamicGeometry();
    KRenderCommand command;
    command.execute = KDeferredRenderer::executeRenderCommand;
    // A bad command is accepted when it is recorded; the code and the target are checked at
    // replay.
    command.code = 99;
    command.target = backEnd;
    ASSERT_TRUE(renderer.newCommand(command));
    command.code = 0;
    command.target = nullptr;
    ASSERT_TRUE(renderer.newCommand(command));
    renderer.end3D();
    renderer.discardFrame();
    renderer.flushDynamicGeometry();
    EXPECT_FALSE(renderer.replay(true));  // the bad ones fail, the rest still runs
    renderer.discardFrame();
    renderer.flushDynamicGeometry();
    // The pass in between recorded nothing, so this replay succeeds: a failure does not carry
    // over.
    EXPECT_TRUE(renderer.replay(true));
}

}  // namespace
