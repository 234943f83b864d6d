// The ribbon behind flying items: when it samples, the forced point where
// the texture repeats, fading and closing, the triangles it draws, and
// settings from data that would divide by zero.

#include "game/effects/TrailStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

// A strip following `head`, with settings that make the arithmetic plain.
struct Trail {
    explicit Trail(float interval = 0.25f, float segment = 1000.0f)
    {
        strip.emitInterval = interval;
        strip.segmentLength = segment;
        strip.maxPoints = 10;
        strip.width = 10.0f;
        strip.SetSource([this] {
            ++sourceCalls;
            return head;
        });
    }
    void Step(float dt, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            strip.Update(dt);
    }
    TrailStrip strip;
    Opal::Vector2 head;
    int sourceCalls = 0;
};

TEST(TrailStrip, SamplesOncePerIntervalWithTheFirstPointsFadedIn)
{
    Trail t;
    // Points at 0.3, 0.6 and 0.9 s: each once the interval has passed since
    // the last (the clock starts one default interval behind).
    for (int i = 1; i <= 9; ++i) {
        t.head = Opal::Vector2(float(i), 0.0f);
        t.Step(0.1f);
    }
    ASSERT_EQ(t.strip.GetPointCount(), 3);
    EXPECT_EQ(t.sourceCalls, 9);
    EXPECT_FLOAT_EQ(t.strip.GetPoint(0).position.x, 3.0f);
    EXPECT_FLOAT_EQ(t.strip.GetPoint(2).position.x, 9.0f);
    // The first point is invisible, the second at most half opaque.
    EXPECT_EQ(t.strip.GetPoint(0).alpha, 0.0f);
    EXPECT_EQ(t.strip.GetPoint(1).maxAlpha, 0.5f);
    EXPECT_EQ(t.strip.GetPoint(1).alpha, 0.5f);
    EXPECT_EQ(t.strip.GetPoint(2).alpha, 1.0f);
    // Each older point faces the next with the full width, across the travel.
    EXPECT_FLOAT_EQ(t.strip.GetPoint(1).edgeA.y - t.strip.GetPoint(1).edgeB.y, 10.0f);
    // The texture runs on by the distance travelled.
    EXPECT_FLOAT_EQ(t.strip.GetPoint(2).texStart, 6.0f / 1000.0f);

    // The history keeps at most maxPoints.
    t.strip.maxPoints = 2;
    t.Step(0.1f);
    EXPECT_EQ(t.strip.GetPointCount(), 2);
}

TEST(TrailStrip, AJumpPastTheSegmentForcesOnePointPerUpdate)
{
    Trail t(0.05f, 10.0f);
    t.Step(0.01f, 3);
    ASSERT_EQ(t.strip.GetPointCount(), 1);

    // 35 px in one update: one point where the texture repeat completes, no
    // timed point beside it.
    t.head = Opal::Vector2(35.0f, 0.0f);
    t.Step(0.1f);
    ASSERT_EQ(t.strip.GetPointCount(), 2);
    const TrailPoint& w = t.strip.GetPoint(1);
    EXPECT_FLOAT_EQ(w.position.x, 10.0f);
    EXPECT_FLOAT_EQ(w.position.y, 0.0f);
    EXPECT_EQ(w.texStart, 0.0f);
    EXPECT_EQ(w.texEnd, 1.0f);

    // The head stays far ahead: the next repeat in the next update.
    t.Step(0.1f);
    ASSERT_EQ(t.strip.GetPointCount(), 3);
    EXPECT_FLOAT_EQ(t.strip.GetPoint(2).position.x, 20.0f);
}

TEST(TrailStrip, PointsFadeAfterTheirDelay)
{
    struct Case {
        const char* name;
        float fadeTime;
        float alphaAfter;
    };
    // 0.2 s after the delay: half way through a 0.4 s fade, gone at once
    // with a fade below 0.01 s.
    for (const Case& c : {Case{"linear", 0.4f, 0.5f}, Case{"instant", 0.005f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        Trail t(0.05f);
        t.strip.fadeDelay = 0.1f;
        t.strip.fadeTime = c.fadeTime;
        for (int i = 0; i < 3; ++i) {
            t.head.x += 1.0f;
            t.Step(0.06f);
        }
        ASSERT_EQ(t.strip.GetPointCount(), 3);
        const float born = t.strip.GetPoint(2).birthTime;
        // Stop sampling (a huge interval) and let time pass.
        t.strip.emitInterval = 100.0f;
        while (t.strip.GetTime() < born + 0.1f + 0.2f - 1e-4f)
            t.Step(0.06f);
        EXPECT_NEAR(t.strip.GetPoint(t.strip.GetPointCount() - 1).alpha, c.alphaAfter, 1e-3f);
    }
}

TEST(TrailStrip, StoppingClosesTheRibbonAndFinishesOnceFaded)
{
    Trail t(0.05f);
    t.strip.fadeDelay = 0.05f;
    t.strip.fadeTime = 0.05f;
    for (int i = 0; i < 5; ++i) {
        t.head.x += 4.0f;
        t.Step(0.06f);
    }
    const int before = t.strip.GetPointCount();
    const int calls = t.sourceCalls;
    t.head.x += 4.0f;
    t.strip.StopEmitting(false);
    // A narrow, transparent tip at the head, read anew.
    EXPECT_EQ(t.sourceCalls, calls + 1);
    ASSERT_EQ(t.strip.GetPointCount(), before + 1);
    const TrailPoint& tip = t.strip.GetPoint(before);
    EXPECT_EQ(tip.maxAlpha, 0.0f);
    EXPECT_NEAR((tip.edgeA - tip.edgeB).Length(), 2.0f, 1e-4f);
    EXPECT_EQ(t.strip.GetPoint(before - 1).maxAlpha, 0.5f);
    EXPECT_FALSE(t.strip.IsFinished());

    int updates = 0;
    while (!t.strip.IsFinished() && updates < 100) {
        t.Step(0.06f);
        ++updates;
    }
    EXPECT_TRUE(t.strip.IsFinished());
    EXPECT_GT(updates, 1);

    Trail cleared(0.05f);
    cleared.Step(0.06f, 3);
    cleared.strip.StopEmitting(true);
    EXPECT_TRUE(cleared.strip.IsFinished());
}

TEST(TrailStrip, EdgesDriftOnlyWithASpread)
{
    Opal::OpalSRand(3);
    for (float spread : {0.0f, 350.0f}) {
        SCOPED_TRACE(spread);
        Trail t(0.05f);
        t.strip.randomSpread = spread;
        for (int i = 0; i < 4; ++i) {
            t.head = Opal::Vector2(10.0f * float(i), 0.0f);
            t.Step(0.06f);
        }
        ASSERT_GE(t.strip.GetPointCount(), 3);
        const TrailPoint before = t.strip.GetPoint(1);
        t.strip.emitInterval = 100.0f;
        t.Step(0.1f);
        const TrailPoint& after = t.strip.GetPoint(1);
        if (spread == 0.0f) {
            EXPECT_EQ(after.velocity, Opal::Vector2());
            EXPECT_EQ(after.edgeA, before.edgeA);
        } else {
            EXPECT_GT(after.velocity.Length(), 0.0f);
            EXPECT_LE(after.velocity.Length(), spread);
            EXPECT_NE(after.edgeA, before.edgeA);
        }
    }
}

TEST(TrailStrip, DrawsPairsOfTrianglesAndAFadingTip)
{
    testsupport::RecordingGraphics recorder;
    Opal::Graphics& g = *recorder.get();
    Trail t(0.05f);
    t.Step(0.06f);
    ASSERT_EQ(t.strip.GetPointCount(), 1);

    // One point: only the tip triangle, its head vertex transparent.
    recorder.device.draws.clear();
    t.strip.Draw(g, nullptr);
    ASSERT_EQ(recorder.device.draws.size(), 1u);
    ASSERT_EQ(t.strip.GetVertices().size(), 3u);
    EXPECT_EQ(t.strip.GetVertices()[2].a, 0.0f);

    for (int i = 0; i < 3; ++i) {
        t.head.x += 8.0f;
        t.Step(0.06f);
    }
    // Colourised, the graphics' colour times each point's alpha.
    g.SetColorizeImages(true);
    g.SetColor(Opal::Color(1.0f, 1.0f, 0.6f, 0.35f));
    t.strip.Draw(g, nullptr);
    const std::vector<KBatchVertex>& v = t.strip.GetVertices();
    ASSERT_EQ(v.size(), 6u * 3u + 3u);
    EXPECT_FLOAT_EQ(v[6].b, 0.6f);
    // Second point (half opaque) of the second segment, on its edge A.
    EXPECT_FLOAT_EQ(v[6].a, 0.35f * 0.5f);
    EXPECT_EQ(v[6].u, 0.0f);
    EXPECT_EQ(v[7].u, 1.0f);
    // Screen y goes up in the device.
    EXPECT_FLOAT_EQ(v[6].y, -t.strip.GetPoint(1).edgeA.y);

    // Through an atlas frame, u and v land inside the frame's area.
    testsupport::BoardTestImages atlas(&recorder.device, {"GFX_TRAIL", "BRICK_1"});
    Opal::Image* frame = atlas.GetImage(std::string("GFX_TRAIL"));
    const Opal::ImageOffset at = frame->GetSourceOffset();
    t.strip.Draw(g, frame);
    const KBatchVertex& a = t.strip.GetVertices()[6];
    EXPECT_FLOAT_EQ(a.u, float(at.x) / 1024.0f);
    EXPECT_GE(a.v, float(at.y) / 1024.0f);
    EXPECT_LE(a.v, float(at.y + frame->GetHeight()) / 1024.0f);
}

TEST(TrailStrip, WithoutASourceOnlyTheClockRuns)
{
    testsupport::RecordingGraphics recorder;
    TrailStrip strip;
    strip.Update(0.5f);
    strip.Update(0.5f);
    EXPECT_FLOAT_EQ(strip.GetTime(), 1.0f);
    EXPECT_EQ(strip.GetPointCount(), 0);
    strip.Draw(*recorder.get(), nullptr);
    EXPECT_TRUE(recorder.device.draws.empty());
}

TEST(TrailStrip, SettingsFromDataThatCannotSampleGiveNoRibbon)
{
    testsupport::RecordingGraphics recorder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int maxPoints;
        float interval;
        float segment;
    };
    for (const Case& c : {Case{"no points", 0, 0.05f, 10.0f}, Case{"negative points", -4, 0.05f, 10.0f},
                          Case{"no interval", 10, 0.0f, 10.0f}, Case{"interval NaN", 10, nan, 10.0f},
                          Case{"no segment", 10, 0.05f, 0.0f}, Case{"segment NaN", 10, 0.05f, nan}}) {
        SCOPED_TRACE(c.name);
        Trail t(c.interval, c.segment);
        t.strip.maxPoints = c.maxPoints;
        for (int i = 0; i < 10; ++i) {
            t.head.x += 30.0f;
            t.Step(0.06f);
        }
        EXPECT_EQ(t.strip.GetPointCount(), 0);
        recorder.device.draws.clear();
        t.strip.Draw(*recorder.get(), nullptr);
        EXPECT_TRUE(recorder.device.draws.empty());
        t.strip.StopEmitting(false);
        EXPECT_TRUE(t.strip.IsFinished());
    }
    // A fade that is not a number counts as no fade: the ribbon still ends.
    Trail t(0.05f);
    t.strip.fadeDelay = nan;
    t.strip.fadeTime = nan;
    for (int i = 0; i < 4; ++i) {
        t.head.x += 5.0f;
        t.Step(0.06f);
    }
    t.strip.StopEmitting(false);
    for (int i = 0; i < 40 && !t.strip.IsFinished(); ++i)
        t.Step(0.06f);
    EXPECT_TRUE(t.strip.IsFinished());
}

}  // namespace
