/*
 * Exercises the script console without drawing it: sliding in and out, running commands, browsing
 * the history and scrolling. A command is echoed and run by ExecuteCommand, while its printed
 * lines and errors stay in the LuaVM until a tick moves them into the console's output. The tests
 * therefore tick before they look at results, and step Update by hand where the slide matters.
 */
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/script/LuaVM.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/opal/TestAtlas.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

using Opal::LuaConsoleWidget;

namespace controls_test {
namespace {

// Puts a console with a working Lua VM under the manager of ControlsTest. The console pointer is
// only borrowed, since the manager owns the widget.
class ConsoleTest : public ControlsTest {
protected:
    ConsoleTest() : font(testsupport::MakeFixedFont(nullptr))
    {
        OpalAnimation::RegisterAnimationMutators();
        L = luaL_newstate();
        luaL_openlibs(L);
        vm = std::make_unique<Opal::LuaVM>(L, true);
        auto made = std::make_unique<LuaConsoleWidget>(vm.get());
        console = made.get();
        manager->AddChild(std::move(made));
        // The edit box uses the font that the fixture holds in its unique_ptr, so the font has to
        // outlive the console.
        console->GetEditBox()->SetFont(Opal::SharedItem<Opal::Font>(font.get(), false));
        console->SetActive(true);
    }
    ~ConsoleTest() override
    {
        // The order matters: the console points at the VM and the VM at the Lua state, so the user
        // goes before what it uses. The font, a member, is destroyed after this body has run.
        manager.reset();
        vm.reset();
        lua_close(L);
    }
    // Runs the mutators for `seconds` in quarter-second steps.
    void Advance(float seconds)
    {
        // Quarters are exact in binary floating point, so the step count does not drift: 0.75
        // gives three updates and 1.0 gives four.
        for (float t = 0.0f; t < seconds; t += 0.25f)
            console->Update(0.25f);
    }

    std::unique_ptr<Opal::FontRenderer> font;
    lua_State* L = nullptr;
    std::unique_ptr<Opal::LuaVM> vm;
    LuaConsoleWidget* console = nullptr;
};

TEST_F(ConsoleTest, StartsHiddenAboveTheScreenAndF6SlidesItDownAndUp)
{
    EXPECT_FLOAT_EQ(console->height, 384.0f);
    EXPECT_FLOAT_EQ(console->width, 1024.0f);
    // Shifted up by its own height of 384, the console ends exactly at the top edge of its parent.
    EXPECT_FLOAT_EQ(console->y, -384.0f);
    EXPECT_FALSE(console->visible);
    console->OnKeyUp(LuaConsoleWidget::kToggleKey);
    Advance(0.75f);
    EXPECT_TRUE(console->visible);
    EXPECT_FLOAT_EQ(console->y, 0.0f);
    EXPECT_TRUE(console->IsOpen());
    console->OnKeyUp(LuaConsoleWidget::kToggleKey);
    EXPECT_TRUE(console->IsClosing());
    console->OnKeyUp(LuaConsoleWidget::kToggleKey);  // ignored while closing
    Advance(1.0f);
    EXPECT_FALSE(console->visible);
    EXPECT_FLOAT_EQ(console->y, -768.0f);  // up by its parent's height

    // An inactive console ignores the toggle key, so it stays hidden however long the mutators
    // run.
    console->SetActive(false);
    console->OnKeyUp(LuaConsoleWidget::kToggleKey);
    Advance(0.75f);
    EXPECT_FALSE(console->visible);
}

TEST_F(ConsoleTest, CommandsRunAndTheirOutputAndErrorsArriveAtTheNextTick)
{
    console->ExecuteCommand("print('one') print('two') print('three')");
    console->ExecuteCommand("error('first line\\nsecond line', 0)");
    Tick();
    // Both echoes come first because nothing is drained between the two commands. Then the tick
    // adds the output and after it the errors, whose text is split at the line end. The echo shows
    // a backslash and an n, as typed, so it stays on one line.
    const std::vector<std::string> want = {
        "^F8F8F8^>print('one') print('two') print('three')",
        "^F8F8F8^>error('first line\\nsecond line', 0)",
        "^b0b0b0^[LuaVM]: one",
        "^b0b0b0^[LuaVM]: two",
        "^b0b0b0^[LuaVM]: three",
        "^F07000^[ERROR]: first line",
        "^F07000^[ERROR]: second line",
    };
    EXPECT_EQ(console->GetOutput(), want);
    // An empty printed line stops the draining until the next tick.
    console->ExecuteCommand("print('a') print('') print('b')");
    // PopOutputLine returns an empty string both for an empty line and for an empty queue, so the
    // first tick stops after a and the second one picks up b.
    Tick();
    EXPECT_EQ(console->GetOutput().back(), "^b0b0b0^[LuaVM]: a");
    Tick();
    EXPECT_EQ(console->GetOutput().back(), "^b0b0b0^[LuaVM]: b");
    // A line end inside the printed text gives two console lines.
    const size_t before = console->GetOutput().size();
    console->ExecuteCommand("print('x\\ny')");
    Tick();
    const std::vector<std::string> lines(console->GetOutput().begin() + std::ptrdiff_t(before),
                                         console->GetOutput().end());
    EXPECT_EQ(lines, (std::vector<std::string>{"^F8F8F8^>print('x\\ny')", "^b0b0b0^[LuaVM]: x", "^b0b0b0^[LuaVM]: y"}));
}

TEST_F(ConsoleTest, HistoryKeepsThirtyTwoDistinctCommandsAndWalksBetweenItsEnds)
{
    console->BrowseHistory(LuaConsoleWidget::kUpKey);  // empty history: nothing
    EXPECT_EQ(std::string(console->GetEditBox()->GetText()), "");
    // The 33 commands run from x = 0 to x = 32. The oldest drops out at the limit of 32, and
    // repeating x = 32 afterwards adds no entry, so the history holds x = 1 to x = 32.
    for (int i = 0; i < 33; ++i)
        console->ExecuteCommand(("x = " + std::to_string(i)).c_str());
    console->ExecuteCommand("x = 32");
    ASSERT_EQ(console->GetHistory().size(), 32u);
    EXPECT_EQ(console->GetHistory().front(), "x = 1");
    auto text = [&] { return std::string(console->GetEditBox()->GetText()); };
    console->BrowseHistory(LuaConsoleWidget::kUpKey);
    EXPECT_EQ(text(), "x = 32");
    console->BrowseHistory(LuaConsoleWidget::kUpKey);
    EXPECT_EQ(text(), "x = 31");
    // Forty steps are more than the history holds, so this shows that browsing stops at the oldest
    // entry instead of wrapping round. The loop below does the same for the newest.
    for (int i = 0; i < 40; ++i)
        console->BrowseHistory(LuaConsoleWidget::kUpKey);
    EXPECT_EQ(text(), "x = 1");
    for (int i = 0; i < 40; ++i)
        console->BrowseHistory(LuaConsoleWidget::kDownKey);
    EXPECT_EQ(text(), "x = 32");
    EXPECT_TRUE(console->BrowseHistory(65));
}

TEST_F(ConsoleTest, TheWheelScrollsByFiveLinesAndThePageHasAtLeastOneLine)
{
    // Sixty echoes and sixty printed numbers fill the console well past one page, which leaves
    // room to scroll back.
    for (int i = 0; i < 60; ++i)
        console->ExecuteCommand("print(" + std::to_string(i) + ")");
    Tick();
    const float end = console->GetFirstLine();
    console->MouseWheel(1);
    EXPECT_FLOAT_EQ(console->GetFirstLine(), end - 5.0f);
    console->MouseWheel(-1);
    EXPECT_FLOAT_EQ(console->GetFirstLine(), end);
    struct Case {
        float height;
        int font;
        int lines;
    };
    // A height of 30 has too little room at font height 20, yet the page still gets one line. Font
    // heights 2 and 1 also give one line, although 384 would hold 192 lines of height 2.
    const Case cases[] = {{384.0f, 20, 17}, {30.0f, 20, 1}, {384.0f, 2, 1}, {384.0f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(LuaConsoleWidget::PageLines(c.height, c.font), c.lines);
    }
}

TEST_F(ConsoleTest, ADocumentConsoleHasNoScriptsAndACloneHasItsOwnChildren)
{
    std::unique_ptr<OpalAnimation::DisplayObject> read = Read("<LuaConsole/>");
    auto* fromDocument = dynamic_cast<LuaConsoleWidget*>(read.get());
    ASSERT_NE(fromDocument, nullptr);
    fromDocument->SetActive(true);
    // The chunk is not valid Lua, but without a VM nothing compiles it, so only the echo appears
    // and no error follows.
    fromDocument->ExecuteCommand("x = = 1");
    fromDocument->Tick();
    EXPECT_EQ(fromDocument->GetOutput(), std::vector<std::string>{"^F8F8F8^>x = = 1"});

    console->ExecuteCommand("y = 1");
    std::unique_ptr<OpalAnimation::DisplayObject> copy = console->Clone(true);
    auto* clone = dynamic_cast<LuaConsoleWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // A clone has no edit box until it is added to a parent, so code must not use GetEditBox
    // before AddChild.
    EXPECT_EQ(clone->GetEditBox(), nullptr);
    manager->AddChild(std::move(copy));
    ASSERT_NE(clone->GetEditBox(), nullptr);
    EXPECT_NE(clone->GetEditBox(), console->GetEditBox());
    EXPECT_EQ(clone->GetHistory(), console->GetHistory());
    clone->ExecuteCommand("z = 2");
    // The history was copied, not shared: the clone's new command leaves the original with its
    // single entry.
    EXPECT_EQ(console->GetHistory().size(), 1u);
}

}  // namespace
}  // namespace controls_test
