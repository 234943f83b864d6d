/*
 * Checks that a button's state changes run named mutator lists on its content, and that a board
 * stat button toggles its label. The fixture registers three lists whose x offsets differ by
 * powers of ten, so a distance names the list that ran. Make reads and initialises a button, and
 * Moved sets a state, updates once and returns the shift.
 */
#include "game/controls/ButtonMutate.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorMoveOffset.h"
#include "tests/game/controls/ControlsTestSupport.h"

using controls_test::GameControlsTest;

namespace {

// Mutator lists in the library: each moves the content by its own x offset,
// so the content's place tells which list ran last.
class ButtonMutateTest : public GameControlsTest {
protected:
    ButtonMutateTest()
    {
        AddList("Idle", 1.0f);
        AddList("Over", 10.0f);
        AddList("Down", 100.0f);
    }
    void AddList(const char* name, float dx)
    {
        // The library entry is a factory: each call builds a new list, so buttons and their clones
        // don't share mutators.
        library.objects[name] = [dx] {
            auto list = std::make_unique<OpalAnimation::MutatorList>();
            list->AddMutator(std::make_unique<OpalAnimation::MutatorMoveOffset>(Opal::PointF(dx, 0.0f), 0.0f, 0, 0));
            return std::unique_ptr<Opal::LibraryObject>(std::move(list));
        };
    }
    std::unique_ptr<ButtonMutate> Make(const std::string& states)
    {
        auto b = Read<ButtonMutate>("<ButtonMutate width='50' height='20'><stateMAP>" + states +
                                    "</stateMAP><Sprite name='face'/></ButtonMutate>");
        if (b)
            b->InitAll();
        return b;
    }
    // Runs the state's lists and answers how far the content moved.
    static float Moved(ButtonMutate& b, const char* state)
    {
        // The content keeps its place between states, so only the difference is compared. After
        // mouseover and mouseup it stands at 20, and mouseleave then takes it to 21, a move of 1.
        const float before = b.GetContent()->GetX();
        b.SetState(state);
        b.Update(0.01f);
        return b.GetContent()->GetX() - before;
    }
};

}  // namespace

TEST_F(ButtonMutateTest, StatesRunTheirListsWithTheTwoFallbacksAndExactNames)
{
    // Element and attribute names are written in mixed case on purpose and must be recognised,
    // whereas the state names in the values are compared exactly.
    auto b = Make(
        "<State name='idle' mutator='Idle'/><state NAME='mouseover' Mutator='Over'/>"
        "<State name='MouseDown' mutator='Down'/><State name='disabled' mutator=''/>");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetStateMap().size(), 3u) << "an entry without a list is not kept";
    struct Case {
        const char* state;
        float moved;
    };
    // The map has no mouseup or mouseleave entry: mouseup falls back to the mouseover list and
    // mouseleave to the idle one. There is no such fallback for mousedown, because the entry is
    // spelled MouseDown, so nothing moves.
    const Case cases[] = {
        {"mouseover", 10.0f}, {"mouseup", 10.0f},    {"mouseleave", 1.0f}, {"idle", 1.0f},
        {"mousedown", 0.0f},  {"MouseDown", 100.0f}, {"disabled", 0.0f},   {"MOUSEOVER", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_FLOAT_EQ(Moved(*b, c.state), c.moved);
    }
}

TEST_F(ButtonMutateTest, ALaterEntryWinsAndTheChildrenFollowTheContent)
{
    // Both entries share one name. A move of 100 shows that the second replaced the first; running
    // both would give 101.
    auto b = Make("<State name='idle' mutator='Idle'/><State name='idle' mutator='Down'/>");
    ASSERT_NE(b, nullptr);
    OpalAnimation::DisplayObject* face = b->FindChild("face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetParent(), b->GetContent());
    EXPECT_FLOAT_EQ(Moved(*b, "idle"), 100.0f);
    auto* added = new OpalAnimation::DisplayObject();
    b->AddChild(added, true);
    EXPECT_EQ(added->GetParent(), b->GetContent()) << "a child added later joins the content";
    // The content already stands at 100 from the idle run, so a child that joins it now is shifted
    // at once.
    EXPECT_FLOAT_EQ(added->LocalToGlobal(Opal::PointF(0, 0)).x, 100.0f);

    auto copy = b->Clone(true);
    auto* clone = dynamic_cast<ButtonMutate*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetContent(), b->GetContent());
    clone->InitAll();
    EXPECT_FLOAT_EQ(Moved(*clone, "idle"), 100.0f);
    EXPECT_FLOAT_EQ(b->GetContent()->GetX(), 100.0f) << "the source did not move";
}

TEST_F(ButtonMutateTest, ABoardStatButtonTogglesTheLabelFromItsVisibilityAtInit)
{
    OpalAnimation::DisplayObject panel;
    std::unique_ptr<LabelBoardStat> labelObject = Read<LabelBoardStat>("<LabelBoardStat visible='false'/>");
    LabelBoardStat* label = labelObject.get();
    // The raw pointer is taken before ownership moves to the panel. Both objects must be in the
    // panel before InitAll, after which the button is expected to know its label.
    panel.AddChild(std::move(labelObject));
    std::unique_ptr<ButtonBoardStat> buttonObject = Read<ButtonBoardStat>("<ButtonBoardStat width='10' height='10'/>");
    ButtonBoardStat* button = buttonObject.get();
    panel.AddChild(std::move(buttonObject));
    panel.InitAll();
    ASSERT_EQ(button->GetLabel(), label);
    EXPECT_FALSE(button->IsLabelShown());
    // No mouse events are sent in this test, so the hover flag is set by hand; MouseUp toggles the
    // label only while it is true.
    button->mouse_over = true;
    button->MouseUp(1, 1, 1);
    EXPECT_TRUE(label->visible);
    button->MouseUp(1, 1, 1);
    EXPECT_FALSE(label->visible);
    button->mouse_over = false;
    button->MouseUp(1, 1, 1);
    EXPECT_FALSE(label->visible) << "a release away from the button changes nothing";
}
