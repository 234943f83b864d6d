/*
 * Checks a list that keeps one row selected, by code or by click, and shows it through the colour
 * of the row's label. The fixture builds a selector of three text rows in two steps, collecting
 * the texts in a batch and then creating the rows from a layout string. Tests reach the rows
 * through the list itself or with screen coordinates sent through the event system.
 */
#include "game/controls/ListSelector.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/drawables/Label.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"

namespace {

class ListSelectorTest : public controls_test::ControlsTest {
protected:
    // A 200 x 100 selector at (100, 100) of three 30-pixel label rows.
    ListSelector* MakeSelector()
    {
        auto* list = ReadInto<ListSelector>(
            "<ListSelector name='Folders' x='100' y='100' width='200' height='100' prototype='Label'/>", &library);
        if (list == nullptr)
            return nullptr;
        Opal::ListWidget::ItemBatch batch(list);
        for (const char* text : {"a", "b", "c"})
            batch.Add(text);
        // Rows of 30 from y 100 put row 0 at 100 to 130, row 1 at 130 to 160 and row 2 at 160 to
        // 190. The mouse positions in the tests rely on this.
        batch.Create("width=parent.width;height=30");
        return list;
    }
    static bool HasColor(OpalAnimation::DisplayObject* item, const char* name)
    {
        // Works on Label items, which the prototype in MakeSelector provides. Alpha is left out of
        // the comparison.
        const Opal::Color want = Opal::ParseColor(name);
        const Opal::Color have = dynamic_cast<OpalAnimation::Label*>(item)->GetColor();
        return have.r == want.r && have.g == want.g && have.b == want.b;
    }
};

}  // namespace

TEST_F(ListSelectorTest, TheSelectedIndexFollowsCodeAndClicksAndColoursTheLabel)
{
    ListSelector* list = MakeSelector();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_TRUE(list->SelectIndex(2));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_TRUE(HasColor(list->GetItem(2), "green"));

    Events().MouseMove(150, 115);
    EXPECT_TRUE(HasColor(list->GetItem(0), "blue")) << "hover colour";
    Events().MouseMove(150, 145);
    Events().MouseDown(150, 145, 1);
    Events().MouseUp(150, 145, 1);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_TRUE(HasColor(list->GetItem(1), "green"));
    EXPECT_TRUE(HasColor(list->GetItem(2), "black"));

    testsupport::LogCapture log;
    // Valid indexes are 0 to 2. One outside them returns false and leaves the selection where the
    // click put it.
    EXPECT_FALSE(list->SelectIndex(3));
    EXPECT_FALSE(list->SelectIndex(-1));
    EXPECT_TRUE(log.contains("ListSelector \"Folders\": no item 3 to select"));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

TEST_F(ListSelectorTest, MutatorListsRunOnTheSelectedItem)
{
    ListSelector* list = MakeSelector();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> asked;
    // The factory notes that the name was looked up and hands back no object, so the test needs no
    // real mutator.
    library.objects["Pick"] = [&asked]() -> std::unique_ptr<Opal::LibraryObject> {
        asked.push_back("Pick");
        return nullptr;
    };
    list->ItemMutators().select_mutators = "Pick";
    EXPECT_TRUE(list->SelectIndex(0));
    EXPECT_EQ(asked, (std::vector<std::string>{"Pick"}));
}

TEST_F(ListSelectorTest, ItWritesNothingAndAClonedSelectorSelectsOnItsOwn)
{
    ListSelector* list = MakeSelector();
    ASSERT_NE(list, nullptr);
    const std::string written = displayobject_test::WriteObject(*list, 0);
    EXPECT_EQ(written.find("ListSelector"), std::string::npos) << written;
    EXPECT_EQ(written.find("name="), std::string::npos) << written;
    EXPECT_TRUE(list->SelectIndex(1));
    std::unique_ptr<OpalAnimation::DisplayObject> copy = list->Clone(true);
    auto* clone = dynamic_cast<ListSelector*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The typed pointer was taken before this move empties copy. The clone joins the manager
    // before InitAll, and row 1, selected in the source, is not carried over.
    manager->AddChild(std::move(copy));
    clone->InitAll();
    ASSERT_EQ(clone->GetItemCount(), 3);
    EXPECT_EQ(clone->GetSelectedIndex(), -1);
    EXPECT_TRUE(clone->SelectIndex(2));
    EXPECT_EQ(clone->GetSelectedIndex(), 2);
    EXPECT_TRUE(HasColor(clone->GetItem(2), "green"));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}
