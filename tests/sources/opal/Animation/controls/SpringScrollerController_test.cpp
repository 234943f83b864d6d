/*
 * Checks a controller that scrolls content by drag, fling, spring, wheel and scroll bar, moving
 * between idle, dragging, flinging and springing. Build() makes the panel with content, view and
 * bar, attaches the controller and runs one update, after which content y runs from 0 at the top
 * to 400 - 1000 = -600 at the bottom. Gestures come either as stage events or as direct calls, and
 * time passes only through Update(), so speeds and decay can be worked out exactly. Tests often
 * set the content's y by hand to start from a known place.
 */
#include "sources/opal/Animation/controls/SpringScrollerController.h"

#include <cmath>

#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

using Opal::ScrollViewWidget;
using Opal::SpringScrollerController;

namespace controls_test {
namespace {

// A 300 x 400 viewport at (100, 100) holding 1000 pixels of content, the
// view over it and a scroll bar at its right edge.
class SpringScrollerTest : public ControlsTest {
protected:
    // Can be called more than once in a test: the raw pointers and the controller then move on to
    // the newest panel.
    void Build(float contentHeight = 1000.0f)
    {
        auto panel = std::make_unique<OpalAnimation::DisplayObject>();
        auto scrolled = std::make_unique<OpalAnimation::DisplayObject>();
        scrolled->SetWidth(300);
        scrolled->SetHeight(contentHeight);
        // The raw pointers are taken before ownership moves to the panel. Those of the view and
        // the bar need "this->", since a local of the same name hides the member.
        content = scrolled.get();
        panel->AddChild(std::move(scrolled));
        auto view = std::make_unique<ScrollViewWidget>();
        this->view = view.get();
        panel->AddChild(std::move(view));
        auto bar = std::make_unique<Opal::ScrollbarWidget>("bar");
        bar->SetX(290);
        bar->SetWidth(10);
        bar->SetHeight(400);
        this->bar = bar.get();
        panel->AddChild(std::move(bar));
        this->panel = Place(std::move(panel), 100, 100, 300, 400);
        this->panel->InitAll();
        // Attached only once the tree is complete and initialised, because the view and the bar
        // are found through the panel. The update that follows brings the bar into line with the
        // content.
        controller.Attach(this->panel, content);
        controller.Update(0.01f);
    }
    // A gesture by direct calls: press at y0, `ms` later release at y1.
    void Gesture(int y0, int y1, float ms)
    {
        controller.OnViewPressed(view, 200, y0);
        if (ms > 0.0f)
            controller.Update(ms / 1000.0f);
        // No drag is sent between press and release, so the content has not moved and only
        // distance and time decide between fling and spring.
        controller.OnViewReleased(view, 200, y1);
    }

    OpalAnimation::DisplayObject* panel = nullptr;
    OpalAnimation::DisplayObject* content = nullptr;
    ScrollViewWidget* view = nullptr;
    Opal::ScrollbarWidget* bar = nullptr;
    SpringScrollerController controller;
};

TEST_F(SpringScrollerTest, AttachesToTheViewAndSyncsTheBarOnTheFirstUpdate)
{
    Build();
    EXPECT_EQ(view->GetViewListener(), &controller);
    // Build() gives the view no height; it takes on the panel's 400.
    EXPECT_FLOAT_EQ(view->GetHeight(), 400.0f);
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kIdle);
    EXPECT_FLOAT_EQ(bar->GetMaximum(), 1000.0f);
    EXPECT_FLOAT_EQ(bar->GetPageSize(), 400.0f);
    // While idle the bar drives the content.
    bar->SetValue(50);
    EXPECT_FLOAT_EQ(content->GetY(), -50.0f);
}

TEST_F(SpringScrollerTest, DragPastTheTopIsARubberBand)
{
    Build();
    Events().MouseMove(200, 300);
    Events().MouseDown(200, 300, 1);
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kDragging);
    // 100 pixels past the top is a quarter of the viewport, so a move counts by (1 - 0.25)
    // squared, 0.5625: 10 pixels become 5.625, up or down.
    content->SetY(100);
    Events().MouseMove(200, 310);
    EXPECT_FLOAT_EQ(content->GetY(), 105.625f);
    content->SetY(100);
    Events().MouseMove(200, 300);
    EXPECT_FLOAT_EQ(content->GetY(), 94.375f);
    // The thumb shortens while the content is pulled past the end.
    EXPECT_FLOAT_EQ(bar->GetPageSize(), 400.0f - 94.375f);
    Events().MouseUp(200, 300, 1);
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kSpringing);
}

TEST_F(SpringScrollerTest, PulledPastAWholeViewportTheContentStaysWhereItIs)
{
    Build();
    controller.OnViewPressed(view, 200, 300);
    // One jump of the pointer takes the content 1000 pixels past the top.
    controller.OnViewDragged(view, 0, 1000);
    EXPECT_FLOAT_EQ(content->GetY(), 1000.0f);
    for (int step : {10, -10, 300}) {
        SCOPED_TRACE(step);
        controller.OnViewDragged(view, 0, step);
        EXPECT_FLOAT_EQ(content->GetY(), 1000.0f);
    }
    // A quick release from there flings at a bounded speed and comes back.
    controller.OnViewReleased(view, 200, 500);
    // The count is a limit that keeps the test from hanging should the controller not come to
    // rest.
    for (int i = 0; i < 3000 && controller.GetState() != SpringScrollerController::kIdle; ++i)
        controller.Update(0.01f);
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kIdle);
    EXPECT_FLOAT_EQ(content->GetY(), 0.0f);
}

TEST_F(SpringScrollerTest, ReleaseSpringsBackAboutNinePercentPerHundredthSecond)
{
    Build();
    // 10 pixels in half a second is no flick, so the release starts a spring. From 100 the first
    // update takes off exp(-0.0625) x 10, about 9.39.
    Gesture(300, 310, 500);
    content->SetY(100);
    controller.Update(0.01f);
    EXPECT_NEAR(content->GetY(), 100.0f - std::exp(-0.0625f) * 10.0f, 1e-3);
    for (int i = 0; i < 2000 && controller.GetState() != SpringScrollerController::kIdle; ++i)
        controller.Update(0.01f);
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kIdle);
    EXPECT_FLOAT_EQ(content->GetY(), 0.0f);
}

TEST_F(SpringScrollerTest, QuickFlickFlingsFourteenPixelsPerUpdateDecaying)
{
    Build();
    // Halfway down, so neither bound affects the fling. 140 pixels in 200 ms are 7 per hundredth
    // of a second, and the fling doubles that to 14.
    content->SetY(-300);
    Gesture(100, 240, 200);
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kFlinging);
    EXPECT_FLOAT_EQ(controller.GetFlingSpeed(), 14.0f);
    EXPECT_EQ(controller.GetFlingSteps(), 325);
    controller.Update(0.01f);
    // exp(-10 / 325) x 14 = 13.58, cut to 13.
    EXPECT_FLOAT_EQ(content->GetY(), -287.0f);
    EXPECT_EQ(controller.GetFlingSteps(), 324);
}

TEST_F(SpringScrollerTest, PressAndReleaseInOneUpdateFlingAtAFiniteSpeed)
{
    Build();
    content->SetY(-300);
    // No update between press and release: the gesture counts one update.
    Gesture(100, 240, 0);
    EXPECT_TRUE(std::isfinite(controller.GetFlingSpeed()));
    EXPECT_FLOAT_EQ(controller.GetFlingSpeed(), 140.0f / 1.0f * 2.0f);
    controller.Update(0.016f);
    EXPECT_TRUE(std::isfinite(content->GetY()));
    // Even at this speed one step may pass a bound by no more than 0.3 of the viewport, 120
    // pixels, so y stays between -720 and 120.
    EXPECT_GE(content->GetY(), -600.0f - 0.3f * 400.0f);
    EXPECT_LE(content->GetY(), 0.3f * 400.0f);
    // After 16 ms updates the least press time is 16 ms.
    controller.OnViewPressed(view, 200, 100);
    controller.OnViewReleased(view, 200, 240);
    EXPECT_FLOAT_EQ(controller.GetFlingSpeed(), 140.0f / 1.6f * 2.0f);
}

TEST_F(SpringScrollerTest, SlowOrShortGesturesOnlySpringBack)
{
    struct Case {
        int to;
        float ms;
    };
    // The first case covers 140 pixels but takes too long, 300 ms against the 200 that fling
    // above. The other two are quick but cover only 70 pixels, one down and one up.
    for (const Case& c : {Case{240, 300.0f}, Case{170, 100.0f}, Case{30, 100.0f}}) {
        SCOPED_TRACE(c.to);
        Build();
        Gesture(100, c.to, c.ms);
        EXPECT_EQ(controller.GetState(), SpringScrollerController::kSpringing);
    }
}

TEST_F(SpringScrollerTest, WheelMovesFortyPixelsAndNeverPastTheBounds)
{
    Build();
    Events().MouseMove(200, 300);
    Events().MouseWheel(-1);
    EXPECT_FLOAT_EQ(content->GetY(), -40.0f);
    // Two notches are 80 pixels, but from -40 only 40 are left to the top. Likewise -590 - 40 is
    // cut to -600, and the bar's value is that y with its sign turned.
    Events().MouseWheel(2);
    EXPECT_FLOAT_EQ(content->GetY(), 0.0f);
    content->SetY(-590);
    Events().MouseWheel(-1);
    EXPECT_FLOAT_EQ(content->GetY(), -600.0f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 600.0f);
}

TEST_F(SpringScrollerTest, ShortContentCannotScrollAndTheBarHides)
{
    // Content of 200 in a viewport of 400 has no range to scroll. The drag below may pull it, yet
    // it has to settle at 0 again.
    Build(200);
    EXPECT_FALSE(bar->visible);
    Events().MouseMove(200, 300);
    Events().MouseDown(200, 300, 1);
    Events().MouseMove(200, 200);
    Events().MouseUp(200, 200, 1);
    for (int i = 0; i < 2000 && controller.GetState() != SpringScrollerController::kIdle; ++i)
        controller.Update(0.01f);
    EXPECT_FLOAT_EQ(content->GetY(), 0.0f);
}

TEST_F(SpringScrollerTest, PressingTheBarStopsASpringWhereItIs)
{
    Build();
    Gesture(300, 310, 500);
    content->SetY(100);
    controller.Update(0.01f);
    const float y = content->GetY();
    // Taking hold of the bar ends the spring at once. The content is still past the top, and the
    // next update must leave it there rather than pull it on.
    controller.OnScrollStart("bar");
    EXPECT_EQ(controller.GetState(), SpringScrollerController::kIdle);
    controller.Update(0.01f);
    EXPECT_FLOAT_EQ(content->GetY(), y);
}

}  // namespace
}  // namespace controls_test
