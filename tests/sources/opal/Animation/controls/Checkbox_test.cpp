/*
 * Drives check boxes and a radio group with scripted mouse events and checks their state, the
 * notifications they send and the state clip they show. The fixture puts a box in the widget
 * manager; events go in through the manager, and the results are read back from the box, the
 * shared listener log or the clips' own request logs. Take() empties a log, so each comparison
 * covers only what came after the one before it. The group and attribute tests build their
 * controls from markup instead.
 */
#include "sources/opal/Animation/controls/Checkbox.h"

#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/opal/ScriptedMovieClip.h"

using Opal::Checkbox;
using Opal::CheckboxGroup;
using testsupport::ScriptedMovieClip;

namespace controls_test {
namespace {

class CheckboxTest : public ControlsTest {
protected:
    Checkbox* MakeBox(const char* boxName = "sound")
    {
        // The box covers 100..140 on both axes, so the pointer at (110, 110) used below is inside
        // it. The manager owns the box; the returned pointer is only borrowed.
        return Place(std::make_unique<Checkbox>(boxName, &listener), 100, 100, 40, 40);
    }
    ScriptedMovieClip* AddClip(Checkbox* box, std::initializer_list<const char*> tags, std::set<std::string> scenes)
    {
        auto clip = std::make_unique<ScriptedMovieClip>(std::move(scenes));
        for (const char* tag : tags)
            clip->AddTag(tag);
        // Taken before the move, since the unique_ptr is null afterwards and the box then owns the
        // clip.
        ScriptedMovieClip* raw = clip.get();
        box->AddChild(std::move(clip));
        return raw;
    }
};

TEST_F(CheckboxTest, FlipsOnThePressAndADoubleClickDoesNotFlip)
{
    Checkbox* box = MakeBox();
    Events().MouseMove(110, 110);
    Events().MouseDown(110, 110, 1);
    EXPECT_TRUE(box->IsChecked());
    // One flip gives two reports, the one by name first and then the one with the box itself.
    EXPECT_EQ(listener.Take(), (Log{"CheckboxByName(sound,1)", "Checkbox(sound,1)"}));
    Events().MouseUp(110, 110, 1);
    // Code 2 is the second press of a double click. It must neither flip the box back nor log
    // anything.
    Events().MouseDown(110, 110, 2);
    Events().MouseUp(110, 110, 1);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(listener.Take().empty());
    // Any mouse button.
    Events().MouseDown(110, 110, -1);
    Events().MouseUp(110, 110, -1);
    EXPECT_FALSE(box->IsChecked());
}

TEST_F(CheckboxTest, WithCheckOnUpItFlipsAtTheReleaseWhereverThePointerIs)
{
    Checkbox* box = MakeBox();
    box->SetCheckOnDown(false);
    Events().MouseMove(110, 110);
    Events().MouseDown(110, 110, 1);
    EXPECT_FALSE(box->IsChecked());
    // (600, 600) is far outside the 40 x 40 box, so the flip at the release does not depend on
    // hovering.
    Events().MouseMove(600, 600);
    Events().MouseUp(600, 600, 1);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(listener.Take(), (Log{"CheckboxByName(sound,1)", "Checkbox(sound,1)"}));
}

TEST_F(CheckboxTest, StateMoviesFollowHoverStateAndDisabling)
{
    Checkbox* box = MakeBox();
    ScriptedMovieClip* on = AddClip(box, {"checked"}, {"checked"});
    ScriptedMovieClip* off = AddClip(box, {"unchecked"}, {"unchecked"});
    ScriptedMovieClip* offOver = AddClip(box, {"unchecked", "mouseover"}, {});
    // The empty scene name falls back to the state's scene without blending.
    EXPECT_EQ(box->GetCurrentMovie(), off);
    // Only the last request is compared, so requests made earlier, while the clips were being
    // added, do not matter.
    EXPECT_EQ(off->Take().back(), "unchecked@0");
    Events().MouseMove(110, 110);
    EXPECT_EQ(box->GetCurrentMovie(), offOver);
    // This clip was given no scenes, so the whole chain of requests shows up: the combined name,
    // then the plain state, then "idle".
    EXPECT_EQ(offOver->Take(), (std::vector<std::string>{"unchecked_mouseover@0.15", "unchecked@0", "idle@0.15"}));
    // No checked-over movie: hovered and checked shows the checked movie.
    Events().MouseDown(110, 110, 1);
    EXPECT_EQ(box->GetCurrentMovie(), on);
    EXPECT_TRUE(on->visible);
    EXPECT_FALSE(offOver->visible);
    Events().MouseUp(110, 110, 1);
    // No disabled movie: nothing is shown.
    box->SetDisabled(true);
    EXPECT_EQ(box->GetCurrentMovie(), nullptr);
    EXPECT_FALSE(on->visible || off->visible || offOver->visible);
    box->SetDisabled(false);
    EXPECT_EQ(box->GetCurrentMovie(), on);
}

TEST_F(CheckboxTest, RadioGroupKeepsExactlyOneMemberCheckedAndReportsTheSelection)
{
    auto* group = ReadInto<CheckboxGroup>(
        "<CheckboxGroup width='300' height='40'>"
        "<Checkbox name='a' x='0' width='40' height='40'/>"
        "<Checkbox name='b' x='100' width='40' height='40'/>"
        "<Checkbox name='c' x='200' width='40' height='40'/>"
        "</CheckboxGroup>");
    ASSERT_NE(group, nullptr);
    group->SetListener(&listener);
    const auto& m = group->GetMembers();
    ASSERT_EQ(m.size(), 3u);
    // The first member starts out checked, but the group reports no selected name until a choice
    // has been made.
    EXPECT_TRUE(m[0]->IsChecked());
    EXPECT_EQ(group->GetSelectedName(), "");

    // Member b spans x 100..140 and y 0..40, so (110, 10) hits it. Unchecking a adds no line to
    // the log.
    Click(110, 10);
    EXPECT_EQ(listener.Take(), (Log{"CheckboxByName(b,1)", "Checkbox(b,1)"}));
    EXPECT_FALSE(m[0]->IsChecked());
    EXPECT_TRUE(m[1]->IsChecked());
    EXPECT_FALSE(m[2]->IsChecked());
    EXPECT_EQ(group->GetSelectedName(), "b");
    // Clicking the checked member leaves it checked.
    Click(110, 10);
    EXPECT_TRUE(m[1]->IsChecked());
    // The repeated click is still reported with state 1, although nothing changed.
    EXPECT_EQ(listener.Take(), (Log{"CheckboxByName(b,1)", "Checkbox(b,1)"}));

    EXPECT_FALSE(group->SetCheckedByName("nobody", true));
    EXPECT_EQ(group->GetSelectedName(), "b");
    // The name matches in another letter case. With false as second argument the check moves from
    // b to c and the log stays empty.
    EXPECT_TRUE(group->SetCheckedByName("C", false));
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_TRUE(m[2]->IsChecked());
    EXPECT_FALSE(m[1]->IsChecked());

    // A cloned group keeps its listener; a cloned check box has none.
    std::unique_ptr<OpalAnimation::DisplayObject> copy = group->Clone(true);
    auto* groupCopy = dynamic_cast<CheckboxGroup*>(copy.get());
    ASSERT_NE(groupCopy, nullptr);
    EXPECT_EQ(groupCopy->GetListener(), &listener);
    // The copy has its child boxes, but the member list is filled only by InitAll.
    EXPECT_TRUE(groupCopy->GetMembers().empty());
    groupCopy->InitAll();
    ASSERT_EQ(groupCopy->GetMembers().size(), 3u);
    std::unique_ptr<OpalAnimation::DisplayObject> boxCopy = MakeBox()->Clone(true);
    EXPECT_EQ(dynamic_cast<Checkbox*>(boxCopy.get())->GetListener(), nullptr);
}

TEST_F(CheckboxTest, CheckOnDownIsReadFromTheDocument)
{
    std::unique_ptr<OpalAnimation::DisplayObject> read = Read("<Checkbox CheckOnDown='false'/>");
    auto* box = dynamic_cast<Checkbox*>(read.get());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetCheckOnDown());
}

}  // namespace
}  // namespace controls_test
