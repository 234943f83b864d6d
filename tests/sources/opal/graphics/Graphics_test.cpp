/*
 * Exercises the state a drawing context carries (clip, blend factors, transform stack, saved
 * states, texture stages) and what of it is passed on to the render system. The fixture installs a
 * mock device and the application services first, because a context built afterwards takes its
 * start values from them. Tests then change the context and read either its public fields or the
 * calls and matrices the device recorded. Several assertions count recorded calls, so where
 * clearRecord runs decides what they see.
 */
#include "sources/opal/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/sources/opal/graphics/GraphicsTestSupport.h"

using namespace graphics_test;
using Opal::Graphics;
using Opal::RectF;

namespace {
// Adds nothing to GraphicsTest, which does the whole set-up; the subclass only gives these tests a
// suite name of their own.
class ContextTest : public GraphicsTest {};
}  // namespace

TEST_F(ContextTest, NewContextDefaults)
{
    // Must be set before the context is built: the default constructor takes the application's
    // screen transform as its base, while Graphics(true) below ignores it and starts from the
    // identity.
    app.screen.Translation(3.0f, 4.0f, 0.0f);
    Graphics g;
    // A width and height of -1 mean no clip at all, which differs from a 0 × 0 clip, where nothing
    // is left to draw in.
    EXPECT_EQ(g.clip, RectF(0, 0, -1, -1));
    EXPECT_TRUE(g.color == Opal::Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(g.drawMode, 0);
    EXPECT_EQ(g.blendSource, 4);
    EXPECT_EQ(g.blendDestination, 5);
    EXPECT_FALSE(g.colorizeImages);
    EXPECT_TRUE(g.linearFilter);
    EXPECT_EQ(g.GetTransform().m[12], 3.0f);
    EXPECT_NE(g.GetOwnPicture(), nullptr);
    ASSERT_NE(g.GetBatch(), nullptr);
    EXPECT_EQ(g.GetBatch()->getCapacity(), 3000);
    Graphics identity(true);
    EXPECT_EQ(identity.GetTransform().m[12], 0.0f);
}

TEST_F(ContextTest, ClipIntersection)
{
    // The steps build on each other, since each starts from the clip the previous one left.
    // Intersecting 0..100 with 50..150 gives 50..100, so 50 × 50. A negative or NaN size leaves
    // the clip as it was. A rectangle that misses the clip gives 0 × 0, and the last step shows
    // that such an empty clip stays empty instead of counting as unset.
    struct Step {
        RectF given;
        RectF result;
    } steps[] = {
        {{0, 0, 100, 100}, {0, 0, 100, 100}}, {{50, 50, 100, 100}, {50, 50, 50, 50}},
        {{0, 0, -5, 10}, {50, 50, 50, 50}},   {{0, 0, 10, NAN}, {50, 50, 50, 50}},
        {{200, 200, 10, 10}, {0, 0, 0, 0}},   {{0, 0, 10, 10}, {0, 0, 0, 0}},
    };
    Graphics g(true);
    for (const Step& s : steps) {
        g.ClipRect(s.given.x, s.given.y, s.given.width, s.given.height);
        EXPECT_EQ(g.clip, s.result) << s.given.x << "," << s.given.y << "," << s.given.width;
    }
    g.ClearClipRect();
    EXPECT_EQ(g.clip, RectF(0, 0, -1, -1));
}

TEST_F(ContextTest, ScissorFromTheClipUsesTheBaseTransformOnly)
{
    // The expected scissor follows from scale 2 and offset (5, 7), with y negated before the
    // transform and turned back after it. In x, 0 and 10 become 5 and 25. In y, 0 gives 7 and so
    // -7 on screen, and 10 gives -20 + 7 = -13 and so 13.
    Opal::Matrix4 base;
    base.m[0] = base.m[5] = 2.0f;
    base.m[12] = 5.0f;
    base.m[13] = 7.0f;
    Graphics g{Opal::Transform(base)};
    // This offset of 100 would show up in the scissor if pushed transforms counted for it. The
    // matrix sent to the device does include it, as the check on lastMatrix confirms.
    g.PushTransform(Opal::Transform(100.0f, 100.0f));
    g.SetClipRect(0, 0, 10, 10);
    g._ApplyRenderState();
    EXPECT_EQ(device.calls.back(), "setClipRect 1 5 -7 25 13");
    EXPECT_EQ(device.lastMatrix[2].m[12], g.GetTransform().m[12]);
    // A negative width switches the scissor off: the leading number of the recorded call goes from
    // 1 to 0 and the edges are sent as zeros.
    g.SetClipRect(10, 10, -1, 50);
    g._ApplyRenderState();
    EXPECT_EQ(device.calls.back(), "setClipRect 0 0 0 0 0");
    // Without a window nothing reaches the render system.
    app.window = false;
    const std::size_t before = device.calls.size();
    g._ApplyRenderState();
    EXPECT_EQ(device.calls.size(), before);
}

TEST_F(ContextTest, DrawModesAndBlendFunctions)
{
    // Modes outside 0 to 4 get the same factors as mode 0, yet drawMode still keeps the number it
    // was given, as 7 and -1 show.
    struct Case {
        int mode, source, destination;
    } cases[] = {{0, 4, 5}, {1, 4, 1}, {2, 1, 5}, {3, 0, 5}, {4, 0, 9}, {7, 4, 5}, {-1, 4, 5}};
    Graphics g(true);
    for (const Case& c : cases) {
        g.SetDrawMode(c.mode);
        EXPECT_EQ(g.drawMode, c.mode);
        EXPECT_EQ(g.blendSource, c.source) << c.mode;
        EXPECT_EQ(g.blendDestination, c.destination) << c.mode;
    }
    // Factors chosen by hand belong to no mode, so drawMode becomes -1.
    g.SetBlendFunc(9, 10);
    EXPECT_EQ(g.drawMode, -1);
    EXPECT_EQ(g.blendSource, 9);
}

TEST_F(ContextTest, TransformsStackOnTheBase)
{
    Opal::Matrix4 base;
    base.Translation(10.0f, 0.0f, 0.0f);
    Graphics g{Opal::Transform(base)};
    Opal::Transform t;
    t.Scale(2.0f, 2.0f);
    g.SetTransform(t);
    // Setting the same transform twice leaves one entry, because SetTransform replaces the stack
    // where PushTransform adds to it. Had the scales piled up, x would be 1 × 4 + 10 = 14 below.
    g.SetTransform(t);
    EXPECT_EQ(g.transformCount, 1);
    const Opal::Vector3 p = g.GetTransform().TransformPoint(Opal::Vector3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(p.x, 12.0f);  // scaled first, then moved by the base
    g.PushTransform(Opal::Transform(1.0f, 0.0f));
    EXPECT_EQ(g.transformCount, 2);
    g.PopTransform();
    g.PopTransform();
    // The third pop meets an empty stack and does nothing. The base is not an entry, so it
    // survives and the offset of 10 remains.
    g.PopTransform();
    EXPECT_EQ(g.transformCount, 0);
    EXPECT_EQ(g.GetTransform().m[12], 10.0f);
}

TEST_F(ContextTest, PushAndPopState)
{
    Graphics g(true);
    g.SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    g.PushState();
    g.SetColor(Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
    g.PushTransform(Opal::Transform(5.0f, 5.0f));
    g.SetClipRect(1, 2, 3, 4);
    // The context's own picture merely serves as something to bind; any KGraphic would do.
    KGraphic* picture = g.GetOwnPicture();
    g.SetTextureState(picture, 2);
    EXPECT_TRUE(g.stageBound[2]);
    g.PopState();
    EXPECT_TRUE(g.color == Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(g.transformCount, 0);
    EXPECT_EQ(g.clip, RectF(0, 0, -1, -1));
    EXPECT_FALSE(g.stageBound[2]);
    // Stages 1 to 3 were re-bound (unbound here).
    EXPECT_GE(device.count("applyTextureCommand 127 2"), 1);
    EXPECT_GE(device.count("applyTextureCommand 127 3"), 1);
    g.PopState();  // empty: nothing changes
    EXPECT_TRUE(g.color == Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));

    g.PushState();
    g.PushState();
    g.SetColor(Opal::Color(0.0f, 0.0f, 1.0f, 1.0f));
    app.screen.Translation(0.0f, 9.0f, 0.0f);
    // Drops both saved states and goes back to the values of the first, hence red and not blue.
    // This context began with the identity, so the 9 in the transform can only come from reading
    // the screen transform again, which the argument true asks for.
    g.Reset(true);
    EXPECT_EQ(g.GetSavedStateCount(), 0);
    EXPECT_TRUE(g.color == Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(g.GetTransform().m[13], 9.0f);
}

TEST_F(ContextTest, ARestoredStateGetsBackTransformsAndStagesChangedAtAnyDepth)
{
    // A saved state keeps the transform entries in place and the stages'
    // states only once they change: every way of overwriting an entry or
    // a stage below a saved state, nested, must still restore them.
    Graphics g(true);
    // Copies only the entries below transformCount; what lies above is left over from earlier
    // pushes and is not part of the state.
    auto stack = [&g] {
        std::vector<Opal::Matrix4> entries;
        for (int k = 0; k < g.transformCount; ++k)
            entries.push_back(g.transformStack[static_cast<std::size_t>(k)]);
        return entries;
    };
    KGraphic* picture = g.GetOwnPicture();
    // The colour acts as a marker. A stage keeps its own copy of the picture's state from the
    // moment of SetTextureState, so a later setColor on the picture changes nothing until the
    // picture is set again.
    picture->setColor(0.25f, 0.5f, 0.75f, 1.0f);
    g.SetTextureState(picture, 1);
    g.PushTransform(Opal::Transform(1.0f, 2.0f));
    g.PushTransform(Opal::Transform(3.0f, 4.0f));
    const std::vector<Opal::Matrix4> outer = stack();

    g.PushState();
    g.ClearTransforms();
    g.PushTransform(Opal::Transform(5.0f, 6.0f));  // overwrites the first entry
    g.PushTransform(Opal::Transform(7.0f, 8.0f));  // and the second
    const std::vector<Opal::Matrix4> inner = stack();
    picture->setColor(1.0f, 0.0f, 0.0f, 1.0f);
    g.SetTextureState(picture, 1);
    g.PushState();
    // Pop and push overwrite the second entry, then SetTransform overwrites the first, so both
    // entries the inner state relies on are changed.
    g.PopTransform();
    g.PushTransform(Opal::Transform(9.0f, 10.0f));
    g.SetTransform(Opal::Transform(11.0f, 12.0f));
    picture->setColor(0.0f, 1.0f, 0.0f, 1.0f);
    g.SetTextureState(picture, 1);
    g.SetTextureState(nullptr, 2);
    g.PopState();
    EXPECT_EQ(g.transformCount, 2);
    EXPECT_TRUE(stack() == inner);
    EXPECT_EQ(g.stages[1].m_color[0], 1.0f) << "the stage as the inner state saw it";
    // An empty push and pop must not use up or disturb what is still kept for the outer state,
    // which is restored right after.
    g.PushState();
    g.PopState();  // nothing changed in between
    EXPECT_TRUE(stack() == inner);
    EXPECT_EQ(g.stages[1].m_color[0], 1.0f);
    g.PopState();
    EXPECT_TRUE(stack() == outer);
    EXPECT_EQ(g.stages[1].m_color[0], 0.25f);
    EXPECT_EQ(g.stages[1].m_color[1], 0.5f);
    EXPECT_TRUE(g.stageBound[1]);

    // A transform popped below the saved count and pushed again.
    g.PushState();
    g.PopTransform();
    g.PushTransform(Opal::Transform(13.0f, 14.0f));
    g.PopState();
    EXPECT_TRUE(stack() == outer);

    // Reset goes back to the first saved state through all the later ones.
    g.PushState();
    g.SetTransform(Opal::Transform(15.0f, 16.0f));
    g.PushState();
    g.PushState();
    g.SetTransform(Opal::Transform(17.0f, 18.0f));
    picture->setColor(0.0f, 0.0f, 1.0f, 1.0f);
    g.SetTextureState(picture, 1);
    // The stage returns to the colour of the first saved state, 0.25 and 0.75, not to the blue set
    // last. The transforms are not restored but cleared: the count is 0 although that state had
    // two entries.
    g.Reset(false);
    EXPECT_EQ(g.transformCount, 0);
    EXPECT_EQ(g.GetSavedStateCount(), 0);
    EXPECT_EQ(g.stages[1].m_color[0], 0.25f);
    EXPECT_EQ(g.stages[1].m_color[2], 0.75f);
}

TEST_F(ContextTest, RestoringAStateSendsNothingForAStageThatStaysUnbound)
{
    Graphics g(true);
    device.clearRecord();
    g.PushState();
    g.PopState();  // the first restore unbinds every second stage
    // One command each for stages 1, 2 and 3. After this the context knows they are unbound, so
    // later restores can stay silent.
    EXPECT_EQ(device.count("applyTextureCommand 127"), 3);
    device.clearRecord();
    g.PushState();
    g.PushState();
    g.PopState();
    g.PopState();
    EXPECT_EQ(device.count("applyTextureCommand"), 0) << "nothing was bound in between";

    g.PushState();
    g.SetTextureState(g.GetOwnPicture(), 2);
    EXPECT_EQ(device.count("applyTextureCommand 127 2"), 0);
    g.PopState();
    EXPECT_EQ(device.count("applyTextureCommand 127 2"), 1) << "a stage bound inside is unbound again";
    EXPECT_EQ(device.count("applyTextureCommand 127 1"), 0);
    EXPECT_EQ(device.count("applyTextureCommand 127 3"), 0);

    // A state saved while a stage is bound binds it again when restored.
    g.SetTextureState(g.GetOwnPicture(), 1);
    g.PushState();
    g.SetTextureState(nullptr, 1);
    // Cleared after the stage was unbound by hand, so that the counts below cover only what
    // PopState sends.
    device.clearRecord();
    g.PopState();
    EXPECT_EQ(device.count("applyTextureCommand"), 1);
    EXPECT_TRUE(g.stageBound[1]);
    EXPECT_EQ(device.count("applyTextureCommand 127"), 0) << "bound, not unbound";
}

TEST_F(ContextTest, CopiesShareBatcherAndPicture)
{
    Graphics g(true);
    g.SetColor(Opal::Color(0.5f, 0.5f, 0.5f, 1.0f));
    g.PushState();
    {
        // The inner scope destroys the copy before the checks that follow, which show that the
        // shared picture was neither released with it nor left behind twice. Saved states are not
        // copied: the count is 0 although the source has one.
        Graphics copy(g);
        EXPECT_EQ(copy.GetBatch(), g.GetBatch());
        EXPECT_EQ(copy.GetOwnPicture(), g.GetOwnPicture());
        EXPECT_EQ(copy.GetSavedStateCount(), 0);
        EXPECT_TRUE(copy.color == g.color);
    }
    EXPECT_NE(g.GetOwnPicture(), nullptr);  // still alive after the copy went
    EXPECT_EQ(device.graphicsAlive, 1);
}

TEST_F(ContextTest, LightingAndNormalMatrixReachTheRenderSystem)
{
    Graphics g(true);
    Opal::Matrix4 normal;
    normal.Translation(4.0f, 0.0f, 0.0f);
    g.SetNormalMatrix(normal);
    // The matrix arrives as soon as it is set, with no _ApplyRenderState in between, and lands in
    // slot 3 of the recorded matrices.
    EXPECT_EQ(device.lastMatrix[3].m[12], 4.0f);
    g.SetLighting("sVertDirLightCounts", 1, 2, 3, 4);
    // The four numbers form one constant under one name, so a single entry is expected.
    EXPECT_EQ(device.getGlobalShaderConstants().size(), 1u);
}
