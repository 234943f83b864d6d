/*
 * Checks scrolling, row hover and clicks, parsing, the attached scroll bar and the listeners that
 * mark a selected row. Most lists are 200 x 100 at (100, 100) with 30-pixel rows, so a screen y of
 * 145 is 45 pixels down the list and falls on the second row. Scrolling moves a layer that holds
 * the rows: its y is 0 at the top and goes negative downwards. The selection and mutator listeners
 * sit between a list and the log listener, react to the row reports and pass them on, so the log
 * also shows whether the chain is intact.
 */
#include "sources/opal/Animation/controls/ListWidget.h"

#include "sources/opal/Animation/controls/ListListeners.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"

using Opal::ListWidget;

namespace controls_test {
namespace {

// A 200 x 100 list at (100, 100) of plain 200 x 30 rows "r0".."r<n-1>".
std::string ListDoc(int rows, const std::string& extra = "")
{
    // The rows carry their own size, so the height of the content follows from their number: 10
    // rows make 300 pixels.
    std::string doc = "<ListWidget name='list' x='100' y='100' width='200' height='100' prototype='DisplayObject' " +
                      extra + "><ListItems>";
    for (int i = 0; i < rows; ++i)
        doc += "<li name='r" + std::to_string(i) + "' width='200' height='30'/>";
    return doc + "</ListItems></ListWidget>";
}

class ListTest : public ControlsTest {
protected:
    ListWidget* MakeList(int rows, const std::string& extra = "")
    {
        ListWidget* list = ReadInto<ListWidget>(ListDoc(rows, extra), &library);
        // The listener is set only after reading and InitAll, so nothing from the building of the
        // list gets into the log. A failed read returns null, which the caller has to check.
        if (list != nullptr)
            list->SetListener(&listener);
        return list;
    }
    float LayerY(ListWidget* list) { return list->GetScrollLayer()->GetY(); }
};

TEST_F(ListTest, ClickWithinSevenPixelsReportsTheItemALongerDragScrolls)
{
    ListWidget* list = MakeList(10);
    ASSERT_NE(list, nullptr);
    // Ten rows of 30 pixels in a 100-pixel list leave 200 pixels to scroll.
    EXPECT_FLOAT_EQ(list->GetScrollLayer()->GetHeight(), 300.0f);
    Events().MouseMove(150, 145);
    EXPECT_EQ(listener.Take(), (Log{"ItemEnter(list,r1)"}));
    Events().MouseDown(150, 145, 1);
    // Five pixels of movement still count as a click and the layer stays at 0. The second try
    // moves eight, which scrolls by the full 8 and gives no click.
    Events().MouseMove(150, 140);
    Events().MouseUp(150, 140, 1);
    EXPECT_EQ(listener.Take(), (Log{"ItemClicked(list,r1)"}));
    EXPECT_FLOAT_EQ(LayerY(list), 0.0f);

    Events().MouseDown(150, 145, 1);
    Events().MouseMove(150, 137);
    Events().MouseUp(150, 137, 1);
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_FLOAT_EQ(LayerY(list), -8.0f);
}

TEST_F(ListTest, DraggedListFollowsThePointer)
{
    ListWidget* list = MakeList(10);
    Events().MouseMove(150, 180);
    Events().MouseDown(150, 180, 1);
    // The offset follows from the distance to the press, not from the single steps: 120 - 180 =
    // -60. Going back to 170 therefore gives -10.
    for (int y : {172, 165, 150, 140, 120})
        Events().MouseMove(150, y);
    EXPECT_FLOAT_EQ(LayerY(list), -60.0f);
    Events().MouseMove(150, 170);
    EXPECT_FLOAT_EQ(LayerY(list), -10.0f);
    // Past the end it stops at the last page.
    Events().MouseMove(150, -500);
    // The lower limit is the list height less the content height, 100 - 300 = -200.
    EXPECT_FLOAT_EQ(LayerY(list), -200.0f);
    Events().MouseUp(150, -500, 1);
}

TEST_F(ListTest, WheelScrollsByHalfTheAverageItemHeight)
{
    ListWidget* list = MakeList(10);
    Events().MouseMove(150, 145);
    // Throws away the ItemEnter of r1 that the move caused, so only the wheel's effects are
    // compared below.
    listener.Take();
    Events().MouseWheel(-1);
    // The average row is 30 pixels high, so one notch is 15.
    EXPECT_FLOAT_EQ(LayerY(list), -15.0f);
    // The row under the pointer is checked again.
    Events().MouseWheel(-1);
    EXPECT_FLOAT_EQ(LayerY(list), -30.0f);
    // The pointer did not move, but the rows did: 45 + 30 = 75 lies in r2, which spans 60..90.
    EXPECT_EQ(listener.Take(), (Log{"ItemLeave(list,r1)", "ItemEnter(list,r2)"}));
}

TEST_F(ListTest, ShortContentCannotScroll)
{
    ListWidget* list = MakeList(2);
    // Two rows fill 60 of 100 pixels, so there is no range to scroll, by wheel or by dragging.
    Events().MouseMove(150, 110);
    Events().MouseWheel(-3);
    EXPECT_FLOAT_EQ(LayerY(list), 0.0f);
    Events().MouseDown(150, 110, 1);
    Events().MouseMove(150, 20);
    EXPECT_FLOAT_EQ(LayerY(list), 0.0f);
    Events().MouseUp(150, 20, 1);
}

TEST_F(ListTest, OnlyLiRowsTakePartInHoverAndClicks)
{
    ListWidget* list = ReadInto<ListWidget>(
        "<ListWidget name='list' x='100' y='100' width='200' height='100' "
        "prototype='DisplayObject' color='red'><ListItems>"
        "<DisplayObject name='head' width='200' height='30'/>"
        "<li name='a' width='200' height='30'/><LI name='b' width='200' "
        "height='30'/></ListItems></ListWidget>",
        &library);
    ASSERT_NE(list, nullptr);
    list->SetListener(&listener);
    // All three rows are laid out as items, but only the two li elements are listed. The tag
    // matches in either letter case.
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetListedItemCount(), 2u);
    // An attribute of the element that the test's list markup adds freely is kept as a property
    // and can be asked for later.
    EXPECT_EQ(list->GetProperties()->GetString("color"), "red");
    // y 110 is on the "head" row, which gives neither an enter nor a click report. y 170 is 70
    // pixels down, in the third row, b.
    Click(150, 110);
    EXPECT_TRUE(listener.Take().empty());
    Click(150, 170);
    EXPECT_EQ(listener.Take(), (Log{"ItemEnter(list,b)", "ItemClicked(list,b)"}));
    // Written back with its rows under "ListItems".
    const std::string written = displayobject_test::WriteObject(*list, 0);
    EXPECT_NE(written.find("<ListItems>"), std::string::npos) << written;
    EXPECT_NE(written.find("name=\"head\""), std::string::npos) << written;
}

TEST_F(ListTest, UnknownPrototypeWithALibraryIsLogged)
{
    // The capture has to exist before the read, because the message is written while the items are
    // parsed.
    testsupport::LogCapture log;
    ListWidget* list =
        ReadInto<ListWidget>("<ListWidget prototype='Nowhere'><ListItems><li/></ListItems></ListWidget>", &library);
    ASSERT_NE(list, nullptr);
    // The list itself is still made; only its rows are missing.
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(log.contains("ListWidget::ParseListItems cannot find prototype: Nowhere"));
}

TEST_F(ListTest, ListsNestedInListItemsStopAtTheNestingLimit)
{
    testsupport::LogCapture log;
    std::string doc;
    for (int i = 0; i < 300; ++i)
        doc += "<ListWidget><ListItems>";
    for (int i = 0; i < 300; ++i)
        doc += "</ListItems></ListWidget>";
    // The outer lists are still returned. Items at the limit are skipped with all they contain, so
    // the deeper lists are not reached and one message is logged for all 300 levels.
    std::unique_ptr<OpalAnimation::DisplayObject> read = Read(doc);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(log.count("ListWidget::ParseListItems: lists nested too deep, items skipped"), 1);
}

TEST_F(ListTest, RebuildEmptiesAndTheBarFollowsTheList)
{
    ListWidget* list = ReadInto<ListWidget>(
        "<ListWidget name='list' x='100' y='100' width='200' height='100' "
        "prototype='DisplayObject'><Scrollbar name='bar' x='190' width='10' "
        "height='100'/><ListItems><li height='60'/><li height='60'/>"
        "<li height='60'/></ListItems></ListWidget>",
        &library);
    ASSERT_NE(list, nullptr);
    Opal::ScrollbarWidget* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // The maximum is the whole content height, 3 x 60 = 180, not the 80 pixels that can be
    // scrolled. The page size is the height of the list.
    EXPECT_FLOAT_EQ(bar->GetMaximum(), 180.0f);
    EXPECT_FLOAT_EQ(bar->GetPageSize(), 100.0f);
    // Bar and layer are tied both ways with opposite signs: a bar value of 50 puts the layer at
    // -50, and ScrollTo(-70) sets the bar to 70.
    bar->SetValue(50);
    EXPECT_FLOAT_EQ(LayerY(list), -50.0f);
    list->ScrollTo(-70);
    EXPECT_FLOAT_EQ(bar->GetValue(), 70.0f);
    // Rebuild removes the rows, but the bar keeps its old maximum until the layer is laid out
    // again and the bar is synced. The order matters, since the bar takes its range from the
    // laid-out content.
    list->Rebuild();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FLOAT_EQ(bar->GetMaximum(), 180.0f);
    list->GetScrollLayer()->LayoutItems();
    list->SyncScrollBar();
    EXPECT_FLOAT_EQ(bar->GetMaximum(), 0.0f);
    EXPECT_FLOAT_EQ(LayerY(list), 0.0f);
}

TEST_F(ListTest, ItemBatchMakesNamedLabelRowsAndACopyKeepsThem)
{
    auto owned = std::make_unique<ListWidget>();
    ListWidget* list = Place(std::move(owned), 100, 100, 200, 100);
    ListWidget::ItemBatch batch(list);
    for (const char* text : {"one", "two", "three"})
        batch.Add(text);
    // One layout string serves all the queued texts. With a height of 25 the second row starts at
    // y 25, and each row has its text as its name too.
    batch.Create("width=parent.width;height=25");
    ASSERT_EQ(list->GetItemCount(), 3);
    auto* second = dynamic_cast<OpalAnimation::Label*>(list->GetItem(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetText(), "two");
    EXPECT_EQ(second->GetName(), "two");
    EXPECT_FLOAT_EQ(second->GetY(), 25.0f);
    // An index past the last row gives null and no error.
    EXPECT_EQ(list->GetItem(3), nullptr);

    std::unique_ptr<OpalAnimation::DisplayObject> copy = list->Clone(true);
    auto* listCopy = dynamic_cast<ListWidget*>(copy.get());
    ASSERT_NE(listCopy, nullptr);
    // The copy has its rows at once, without InitAll or a new batch, but not the listener.
    EXPECT_EQ(listCopy->GetItemCount(), 3);
    EXPECT_EQ(listCopy->GetListedItemCount(), 3u);
    EXPECT_EQ(listCopy->GetListener(), nullptr);
}

// ---- listeners

class ListListenerTest : public ListTest {
protected:
    // Three label rows "a", "b", "c" of 30 pixels.
    ListWidget* MakeLabelList(const std::string& extra = "")
    {
        auto owned = std::make_unique<ListWidget>();
        ListWidget* list = Place(std::move(owned), 100, 100, 200, 100);
        list->SetName("list");
        // An empty string leaves the property unset, so the default colour for a selected row
        // applies.
        if (!extra.empty())
            list->GetProperties()->SetString("select", extra.c_str());
        ListWidget::ItemBatch batch(list);
        for (const char* text : {"a", "b", "c"})
            batch.Add(text);
        batch.Create("width=parent.width;height=30");
        return list;
    }
    static Opal::Color ColorOf(OpalAnimation::DisplayObject* item)
    {
        // The item must be a Label; the result of the cast is used without a check.
        return dynamic_cast<OpalAnimation::Label*>(item)->GetColor();
    }
    static void ExpectColor(OpalAnimation::DisplayObject* item, const char* name)
    {
        const Opal::Color want = Opal::ParseColor(name);
        const Opal::Color have = ColorOf(item);
        // Compares red, green and blue only. A difference in alpha does not count.
        EXPECT_TRUE(have.r == want.r && have.g == want.g && have.b == want.b) << item->GetName() << " not " << name;
    }
};

TEST_F(ListListenerTest, SelectionColoursDefaultToBlackGreenBlue)
{
    ListWidget* list = MakeLabelList();
    // The manager passes the reports on to the log listener, which is how the full sequence below
    // is recorded although the list knows only the manager.
    Opal::ListListener_SelectionManager selection(&listener);
    list->SetListener(&selection);
    OpalAnimation::DisplayObject* a = list->GetItem(0);
    OpalAnimation::DisplayObject* b = list->GetItem(1);
    // y 115 is row a and 145 is row b. The hovered row turns blue, the one just left goes back to
    // black, and the clicked one turns green.
    Events().MouseMove(150, 115);
    ExpectColor(a, "blue");
    Events().MouseMove(150, 145);
    ExpectColor(a, "black");
    ExpectColor(b, "blue");
    Events().MouseDown(150, 145, 1);
    Events().MouseUp(150, 145, 1);
    ExpectColor(b, "green");
    EXPECT_EQ(selection.GetSelected(), b);
    // Hovering and leaving the selected row keeps its colour; a click again
    // keeps it selected.
    Events().MouseMove(150, 115);
    ExpectColor(b, "green");
    Events().MouseMove(150, 145);
    Events().MouseDown(150, 145, 1);
    Events().MouseUp(150, 145, 1);
    ExpectColor(b, "green");
    EXPECT_EQ(listener.Take(), (Log{"ItemEnter(list,a)", "ItemLeave(list,a)", "ItemEnter(list,b)",
                                    "ItemClicked(list,b)", "ItemLeave(list,b)", "ItemEnter(list,a)",
                                    "ItemLeave(list,a)", "ItemEnter(list,b)", "ItemClicked(list,b)"}));
    // The chained listener lives on this stack: the tree goes first.
    manager.reset();
}

TEST_F(ListListenerTest, ColoursComeFromTheListAndADeletedSelectionIsNone)
{
    ListWidget* list = MakeLabelList("255,0,255");
    list->SetName("list");
    Opal::ListListener_SelectionManager selection(nullptr);
    // Here the manager is given the list directly and rows are selected by call, with no mouse
    // events and no next listener.
    selection.SetList(list);
    OpalAnimation::DisplayObject* c = list->GetItem(2);
    EXPECT_TRUE(selection.SelectItem(c));
    ExpectColor(c, "255,0,255");
    // The row is detached first and then deleted by hand. Afterwards the selection must read as
    // null and not as a pointer to the freed row, and a new row can be selected.
    list->GetScrollLayer()->RemoveChild(c);
    delete c;
    EXPECT_EQ(selection.GetSelected(), nullptr);
    EXPECT_TRUE(selection.SelectItem(list->GetItem(0)));
    EXPECT_EQ(selection.GetSelected(), list->GetItem(0));
}

// Records which mutator lists are asked for.
class RecordingMutatorLibrary : public testsupport::TestObjectLibrary {
public:
    // Returns null after noting the name, so the test sees which mutators are asked for while none
    // is started.
    std::unique_ptr<Opal::LibraryObject> CloneLibObject(const KString& name, bool) override
    {
        asked.push_back(name.c_str());
        return nullptr;
    }
    std::vector<std::string> asked;
};

TEST_F(ListListenerTest, MutatorManagerStartsNamedListsAndAlwaysPassesOn)
{
    ListWidget* list = MakeLabelList();
    RecordingMutatorLibrary mutators;
    Opal::ListListener_MutatorManager feedback(&listener, &mutators);
    feedback.select_mutators = "sel";
    feedback.deselect_mutators = "desel";
    feedback.leave_mutators = "leave";
    list->SetListener(&feedback);
    Click(150, 115);
    Click(150, 145);
    // The "leave" name is missing because row a was selected when the pointer left it. The second
    // click first asks for the deselect name, for a, and then the select name, for b.
    EXPECT_EQ(mutators.asked, (std::vector<std::string>{"sel", "desel", "sel"}));
    EXPECT_EQ(feedback.GetSelected(), list->GetItem(1));
    EXPECT_EQ(listener.Take(), (Log{"ItemEnter(list,a)", "ItemClicked(list,a)", "ItemLeave(list,a)",
                                    "ItemEnter(list,b)", "ItemClicked(list,b)"}));
    // The list still points to the feedback listener, which is a local of this test, so the tree
    // must go before the function ends.
    manager.reset();
}

}  // namespace
}  // namespace controls_test
