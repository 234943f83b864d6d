/*
 * Drives a button with simulated mouse events and checks two records of what it did: the lines its
 * listener logged and the scenes its movie clips were asked to play. The fixture places the button
 * at a known rectangle, so (120, 110) is inside it and points such as (500, 500) are outside.
 * Taking a log also empties it, so the tests take and discard whatever the setup steps produced
 * before the step they check. The last test covers reading, writing and cloning instead of input.
 */
#include "sources/opal/Animation/controls/ButtonMovie.h"

#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/opal/ScriptedMovieClip.h"

using Opal::ButtonMovie;
using testsupport::ScriptedMovieClip;

namespace controls_test {
namespace {

class ButtonTest : public ControlsTest {
protected:
    // A 100 x 40 button at (100, 100) listened to by the log.
    ButtonMovie* MakeButton(const char* buttonName = "ok")
    {
        // Ownership goes to Place, and the pointer returned is for use by the test without
        // deleting it.
        return Place(std::make_unique<ButtonMovie>(buttonName, &listener), 100, 100, 100, 40);
    }
    // The tags name the button states the clip serves, and the scenes are those it really has.
    // Keeping the two apart lets a test offer a clip for a state whose scene is missing.
    ScriptedMovieClip* AddClip(ButtonMovie* button, std::initializer_list<const char*> tags,
                               std::set<std::string> scenes)
    {
        auto clip = std::make_unique<ScriptedMovieClip>(std::move(scenes));
        for (const char* tag : tags)
            clip->AddTag(tag);
        // The raw pointer must be fetched before the move below, which leaves clip empty.
        ScriptedMovieClip* raw = clip.get();
        button->AddChild(std::move(clip));
        return raw;
    }
};

TEST_F(ButtonTest, PressAndReleaseReportPressThenClickInSlotOrder)
{
    MakeButton();
    Events().MouseMove(120, 110);
    Events().MouseDown(120, 110, 1);
    Events().MouseUp(120, 110, 1);
    EXPECT_EQ(listener.Take(), (Log{"Enter(ok)", "PressedClicks(ok,1)", "PressedByName(ok)", "Pressed(ok)",
                                    "ClickedByName(ok)", "Clicked(ok)"}));
}

TEST_F(ButtonTest, EveryButtonCodePressesAndClicksAndADoubleClickSendsOnlyItsCount)
{
    struct Case {
        int code;
        Log expected;
    };
    // Codes 1, -1 and 3 all report a press with a count of 1. Code 2 reports its count of 2 but
    // neither of the other two press lines, while its release still clicks.
    const Case cases[] = {
        {1, {"PressedClicks(ok,1)", "PressedByName(ok)", "Pressed(ok)", "ClickedByName(ok)", "Clicked(ok)"}},
        {-1, {"PressedClicks(ok,1)", "PressedByName(ok)", "Pressed(ok)", "ClickedByName(ok)", "Clicked(ok)"}},
        {3, {"PressedClicks(ok,1)", "PressedByName(ok)", "Pressed(ok)", "ClickedByName(ok)", "Clicked(ok)"}},
        {2, {"PressedClicks(ok,2)", "ClickedByName(ok)", "Clicked(ok)"}},
    };
    MakeButton();
    Events().MouseMove(120, 110);
    // Drops the Enter line, so that each case starts from an empty log with the pointer already
    // over the button.
    listener.Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Events().MouseDown(120, 110, c.code);
        // The double press is ended by an ordinary release with code 1; the other cases release
        // with the code they pressed.
        Events().MouseUp(120, 110, c.code == 2 ? 1 : c.code);
        EXPECT_EQ(listener.Take(), c.expected);
    }
}

TEST_F(ButtonTest, DraggedOffShowsLeaveThenIdleAndReportsNoClick)
{
    ButtonMovie* button = MakeButton();
    ScriptedMovieClip* idle = AddClip(button, {"idle"}, {"idle"});
    ScriptedMovieClip* down = AddClip(button, {"mousedown"}, {"mousedown"});
    // Discards what the clip was asked to play while the button was being set up.
    idle->Take();
    Events().MouseMove(120, 110);
    Events().MouseDown(120, 110, 1);
    EXPECT_EQ(button->GetCurrentMovie(), down);
    listener.Take();
    Events().MouseMove(500, 500);
    EXPECT_EQ(button->GetCurrentMovie(), idle);
    // The idle clip has no mouseleave scene, yet that scene is asked for first and idle follows.
    // The number after @ is the blend time.
    EXPECT_EQ(idle->Take(), (std::vector<std::string>{"mouseleave@0.15", "idle@0.15"}));
    Events().MouseUp(500, 500, 1);
    EXPECT_EQ(listener.Take(), (Log{"Leave(ok)"}));
    // The release outside asks for idle once more, though idle is already showing, and adds
    // nothing to the listener's log.
    EXPECT_EQ(idle->Take(), (std::vector<std::string>{"idle@0.15"}));
    EXPECT_TRUE(idle->visible);
    EXPECT_FALSE(down->visible);
}

TEST_F(ButtonTest, OneClipServesThreeStatesAndFallsBackForMissingScenes)
{
    ButtonMovie* button = MakeButton();
    ScriptedMovieClip* clip = AddClip(button, {"idle", "mouseover", "mousedown"}, {"idle", "mouseover", "mousedown"});
    // Finding the movies shows idle; the clip is playing, so states blend.
    EXPECT_EQ(clip->Take(), (std::vector<std::string>{"idle@0.15"}));
    Events().MouseMove(120, 110);
    Events().MouseDown(120, 110, 1);
    Events().MouseUp(120, 110, 1);
    Events().MouseMove(600, 600);
    // mouseup and mouseleave are not among the clip's scenes, so each request is followed by a
    // fallback: mouseover after the release, since the pointer is still inside, and idle after
    // leaving.
    EXPECT_EQ(clip->Take(), (std::vector<std::string>{"mouseover@0.15", "mousedown@0.15", "mouseup@0.15",
                                                      "mouseover@0.15", "mouseleave@0.15", "idle@0.15"}));
    EXPECT_EQ(button->GetCurrentMovie(), clip);
    EXPECT_TRUE(clip->visible);
    // A stopped clip starts its scene at once.
    clip->stopped = true;
    Events().MouseMove(120, 110);
    EXPECT_EQ(clip->Take(), (std::vector<std::string>{"mouseover@0"}));
}

TEST_F(ButtonTest, ReleaseWhileTheApplicationIsUnfocusedIsNoClick)
{
    ButtonMovie* button = MakeButton();
    ScriptedMovieClip* idle = AddClip(button, {"idle"}, {"idle"});
    Events().MouseMove(120, 110);
    Events().MouseDown(120, 110, 1);
    listener.Take();
    // Focus is lost between press and release, with the pointer still inside, so focus alone
    // decides that no click is reported.
    manager->has_focus = false;
    Events().MouseUp(120, 110, 1);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(button->GetCurrentMovie(), idle);
}

TEST_F(ButtonTest, HoverAndHeldArriveOncePerTick)
{
    MakeButton();
    listener.logTicks = true;
    Tick();
    Events().MouseMove(120, 110);
    Tick();
    Events().MouseDown(120, 110, 1);
    // Throws away the lines of the first two ticks and of the press. What remains is one tick
    // while pressed inside, giving Hover and Held, then the Leave. The final tick adds nothing,
    // although the button was not released.
    listener.Take();
    Tick();
    Events().MouseMove(400, 400);
    Tick();
    EXPECT_EQ(listener.Take(), (Log{"Hover(ok)", "Held(ok)", "Leave(ok)"}));
}

TEST_F(ButtonTest, DisabledWhileHoveredAndPressedShowsTheDisabledMovieAfterTheRelease)
{
    ButtonMovie* button = MakeButton();
    AddClip(button, {"idle", "mouseover", "mousedown"}, {"idle"});
    ScriptedMovieClip* off = AddClip(button, {"disabled"}, {"disabled"});
    Events().MouseMove(120, 110);
    Events().MouseDown(120, 110, 1);
    listener.Take();
    // No MouseUp is sent: disabling by itself ends both hover and press, which is why Leave is
    // logged, no click follows and IsButtonDown turns false.
    button->SetDisabled(true);
    EXPECT_EQ(listener.Take(), (Log{"Leave(ok)"}));
    EXPECT_EQ(button->GetCurrentMovie(), off);
    EXPECT_TRUE(off->visible);
    EXPECT_FALSE(button->IsButtonDown());
    button->SetDisabled(false);
    EXPECT_NE(button->GetCurrentMovie(), off);
}

TEST_F(ButtonTest, DocumentButtonReadsBlendTimeAndItsCloneHasNoListener)
{
    std::unique_ptr<OpalAnimation::DisplayObject> read =
        Read("<Button name='b' state_blend_time='0.5' width='10' height='10'/>");
    // The cast pointer only borrows the object; read keeps owning it until the test ends.
    auto* button = dynamic_cast<ButtonMovie*>(read.get());
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->GetStateBlendTime(), 0.5f);
    EXPECT_EQ(button->GetListener(), nullptr);
    const std::string written = displayobject_test::WriteObject(*button, 0);
    // The closing quote is left out of the search text so that trailing digits after 0.5 also
    // match.
    EXPECT_NE(written.find("state_blend_time=\"0.5"), std::string::npos) << written;

    // The listener is set before cloning, so a null listener on the clone shows that it is not
    // carried over, while the blend time is.
    button->SetListener(&listener);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = button->Clone(true);
    auto* clone = dynamic_cast<ButtonMovie*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetListener(), nullptr);
    EXPECT_FLOAT_EQ(clone->GetStateBlendTime(), 0.5f);

    // A button that keeps its default blend time writes no attribute for it.
    ButtonMovie plain;
    EXPECT_EQ(displayobject_test::WriteObject(plain, 0).find("state_blend_time"), std::string::npos);
}

}  // namespace
}  // namespace controls_test
