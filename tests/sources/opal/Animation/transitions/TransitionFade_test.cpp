/*
 * Drives the fade by hand, one tick and one drawn frame at a time, and checks its cover, its
 * moment of completion and the rectangle it paints. TransitionOut or TransitionIn starts a part,
 * Tick moves the cover, and the listener hears of the end only on a tick that follows a frame
 * drawn at the target. Later tests cover the registry that makes transitions by name and the
 * fade's place among its siblings. The screen scale and the registry are shared by the whole
 * program, so the tests that change them put them back.
 */
#include "sources/opal/Animation/transitions/TransitionFade.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/shell/LayoutServices.h"
#include "tests/support/opal/RecordingGraphics.h"

using namespace Transitions;

namespace {

// Ready from the start, so the end of a part depends on ticks and frames alone.
class CountingListener : public TransitionListener {
public:
    void OnTransitionComplete() override { ++completions; }
    bool IsReadyToFinish() override { return ready; }
    int completions = 0;
    bool ready = true;
};

// Ticks with a frame drawn after every tick until the listener hears of the
// end; the number of the completing tick, or 0 within `limit`.
int TicksToComplete(TransitionFade& fade, CountingListener& listener, int limit)
{
    // The listener is checked between the tick and the draw, so the number returned is that of the
    // completing tick itself. Draw counts as a frame even with null graphics.
    for (int tick = 1; tick <= limit; ++tick) {
        fade.Tick();
        if (listener.completions > 0)
            return tick;
        fade.Draw(nullptr);
    }
    return 0;
}

}  // namespace

TEST(TransitionFade, BothPartsCompleteOnThe26thTickAfterDrawingTheirTarget)
{
    for (bool out : {true, false}) {
        SCOPED_TRACE(out ? "out" : "in");
        TransitionFade fade;
        CountingListener listener;
        fade.SetListener(&listener);
        ASSERT_TRUE(out ? fade.TransitionOut() : fade.TransitionIn());
        fade.Draw(nullptr);
        fade.Tick();
        // One tick moves the cover by 0.04: up from 0 when going out, down from 1 when coming in.
        // The target is therefore reached after 25 ticks, a frame is drawn there, and tick 26
        // reports.
        EXPECT_FLOAT_EQ(fade.GetCover(), out ? 0.04f : 0.96f);
        fade.Draw(nullptr);
        // The 1 stands for the tick already made above, so the helper itself is expected to return
        // 25.
        EXPECT_EQ(TicksToComplete(fade, listener, 40) + 1, 26);
        EXPECT_EQ(listener.completions, 1);
        EXPECT_EQ(fade.GetState(), kTransitionIdle);
        // Compared exactly, so 25 steps of 0.04 must end on the target and not merely near it.
        EXPECT_EQ(fade.GetCover(), out ? 1.0f : 0.0f);
        fade.Tick();  // finished: nothing more
        EXPECT_EQ(listener.completions, 1);
    }
}

TEST(TransitionFade, WithoutAFrameAtTheTargetThePartKeepsWaiting)
{
    TransitionFade fade;
    CountingListener listener;
    fade.SetListener(&listener);
    (void)fade.TransitionOut();
    // Four times the 25 ticks needed to reach the target, but with no frame drawn the part may not
    // report.
    for (int i = 0; i < 100; ++i)
        fade.Tick();
    EXPECT_EQ(listener.completions, 0);
    fade.Draw(nullptr);
    fade.Tick();
    EXPECT_EQ(listener.completions, 1);
}

TEST(TransitionFade, WithoutListenerThePartRunsToItsEndAndStops)
{
    TransitionFade fade;
    (void)fade.TransitionIn();
    // Thirty rounds are more than the 26 a part needs, so the missing listener is met at the
    // moment of completion.
    for (int i = 0; i < 30; ++i) {
        fade.Tick();
        fade.Draw(nullptr);
    }
    EXPECT_EQ(fade.GetState(), kTransitionIdle);
    EXPECT_EQ(fade.GetCover(), 0.0f);
}

TEST(TransitionFade, DrawsTheCoverOverTheWholeWindowInItsColour)
{
    Opal::ScreenScale scale;
    scale.offsetX = 10.0f;
    scale.gameWidth = 800.0f;
    scale.gameHeight = 600.0f;
    const Opal::ScreenScale saved = Opal::GetScreenScale();
    // The scale is global. It is restored only after the inner block has destroyed the fade and
    // the recorder that worked with it.
    Opal::SetScreenScale(scale);
    {
        testsupport::RecordingGraphics rec;
        TransitionFade fade(0.5f, Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        (void)fade.TransitionOut();
        fade.Tick();
        fade.Draw(rec.get());
        rec.get()->EndBatch();
        const std::vector<Opal::Color> colours = rec.DrawColors();
        ASSERT_FALSE(colours.empty());
        EXPECT_FLOAT_EQ(colours.back().r, 1.0f);
        EXPECT_FLOAT_EQ(colours.back().a, 0.5f);
        const Opal::RectF bounds = rec.Bounds(rec.device.draws.size() - 1);
        // The window is 10 + 800 + 10 = 820 wide and 600 high, and the cover reaches one unit past
        // each edge: x is -10 - 1 = -11, the width 820 + 2 = 822 and the height 600 + 2 = 602.
        EXPECT_FLOAT_EQ(bounds.x, -11.0f);
        EXPECT_FLOAT_EQ(bounds.y, -1.0f);
        EXPECT_FLOAT_EQ(bounds.width, 822.0f);
        EXPECT_FLOAT_EQ(bounds.height, 602.0f);
    }
    Opal::SetScreenScale(saved);
}

namespace {

// Behaves like its base but is a type of its own, so the registry sees a different class and a
// cast shows whose creator was used.
class OtherFade : public TransitionFade {};

}  // namespace

TEST(TransitionRegistry, NamesAreCaseSensitiveAndPriorityDecidesReplacement)
{
    EXPECT_NE(dynamic_cast<TransitionFade*>(CreateTransition("Fade").get()), nullptr);
    EXPECT_NE(CreateTransition("Wait"), nullptr);
    EXPECT_EQ(CreateTransition("fade"), nullptr);
    EXPECT_NE(CreateTransition("Plant"), nullptr);
    EXPECT_EQ(CreateTransition("plant"), nullptr);

    // Creators register themselves on construction and the registry keeps plain pointers to them,
    // so these are static and not ordinary locals.
    static const TTransitionConcreteCreator<TransitionFade> again("Fade", 5);  // same class: the first stays
    const ITransitionCreator* first = GetTransitionCreators().at("Fade");
    EXPECT_NE(first, &again);
    // The registered creator keeps its place against -1 but yields to 0, so with equal priority
    // the later registration wins.
    static const TTransitionConcreteCreator<OtherFade> lower("Fade", -1);
    EXPECT_EQ(GetTransitionCreators().at("Fade"), first);
    static const TTransitionConcreteCreator<OtherFade> equal("Fade", 0);
    EXPECT_EQ(GetTransitionCreators().at("Fade"), &equal);
    EXPECT_NE(dynamic_cast<OtherFade*>(CreateTransition("Fade").get()), nullptr);
    GetTransitionCreators()["Fade"] = first;  // leave the program's registry as it was
}

TEST(TransitionWidget, LaysItselfOverTheGameAreaAboveEverySibling)
{
    Opal::Widget host;
    OpalAnimation::DisplayObject sibling;
    // One below the largest 32-bit int, which leaves exactly one higher value for the fade to
    // take.
    sibling.SetZOrder(2147483646);
    host.AddChild(&sibling, false);
    TransitionFade* fade = new TransitionFade();
    host.AddChild(fade, true);
    fade->CoverGameArea();
    EXPECT_EQ(fade->GetZOrder(), 2147483647);
    EXPECT_EQ(host.GetChildAt(host.GetChildCount() - 1), fade);
    EXPECT_EQ(fade->GetWidth(), static_cast<float>(Opal::GetGameWidth()));
    EXPECT_EQ(fade->GetHeight(), static_cast<float>(Opal::GetGameHeight()));
    // The sibling was declared after the host and is destroyed before it, so it is taken out first
    // and the host holds no pointer to it by then.
    host.RemoveChild(&sibling);
}
