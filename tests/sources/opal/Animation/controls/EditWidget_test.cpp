/*
 * Types, pastes, selects and clicks in a focused edit box and checks its text, caret and selection
 * anchor. Characters and control letters arrive as character events, arrows and Enter as key
 * events, and the modifier keys, clipboard and text input flag live in a scripted host. With the
 * fixed 10-pixel font, widths and click positions turn directly into character counts. An anchor
 * of -1 means that nothing is selected.
 */
#include "sources/opal/Animation/controls/EditWidget.h"

#include "engine/window/KWindowEvent.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/opal/TestAtlas.h"
#include "tests/support/opal/TestTextInputHost.h"

using Opal::EditWidget;

namespace controls_test {
namespace {

// Every printable ASCII character is 10 pixels wide; others have width 0.
class EditTest : public ControlsTest {
protected:
    EditTest() : font(testsupport::MakeFixedFont(nullptr)) {}

    // A 208-pixel box (200 inside) at (100, 100) with the focus.
    EditWidget* MakeBox(Opal::EditListener* editListener = nullptr)
    {
        auto box = std::make_unique<EditWidget>("name", editListener);
        // The fixture's unique_ptr goes on owning the font; the box is only handed its raw
        // pointer.
        box->SetFont(Opal::SharedItem<Opal::Font>(font.get(), false));
        EditWidget* b = Place(std::move(box), 100, 100, 208, 30);
        // Key events go to the focused widget, so without this the typing helpers would not reach
        // the box.
        manager->SetFocus(b);
        return b;
    }
    void Type(const std::string& chars)
    {
        // The cast keeps bytes above 127 positive. A signed char would otherwise widen into a huge
        // character code.
        for (char c : chars)
            Events().KeyChar(static_cast<unsigned char>(c));
    }
    void Key(int code, std::initializer_list<int> modifiers = {})
    {
        // The modifiers count as held only during this one key press and are cleared afterwards,
        // so they do not leak into the next.
        host.held = std::set<int>(modifiers);
        Events().KeyDown(code);
        host.held.clear();
    }
    // Ctrl with a letter arrives as a control character: 'c' gives 3, 'v' gives 22 and 'z' gives
    // 26. Only lower-case letters work in this formula.
    void Ctrl(char letter) { Events().KeyChar(static_cast<uint32_t>(letter - 'a' + 1)); }
    // Caret at `caret` with the anchor at `anchor` in a fresh text.
    void Select(EditWidget* box, const char* value, int anchor, int caret)
    {
        // Home puts the caret at 0, plain steps reach the anchor and shifted steps extend from it:
        // for 2 and 5 that is two plain and three shifted. The anchor must not be greater than the
        // caret, or nothing gets selected.
        box->SetText(value, true);
        Key(K_VK_HOME);
        for (int i = 0; i < anchor; ++i)
            Key(K_VK_RIGHT);
        for (int i = anchor; i < caret; ++i)
            Key(K_VK_RIGHT, {K_VK_L_SHIFT});
    }

    std::unique_ptr<Opal::FontRenderer> font;
    testsupport::TestTextInputHost host;
};

TEST_F(EditTest, TypingIsOneUndoStepAndASecondUndoRedoes)
{
    EditWidget* box = MakeBox();
    Type("abc");
    EXPECT_EQ(box->GetText(), "abc");
    Ctrl('z');
    EXPECT_EQ(box->GetText(), "");
    EXPECT_EQ(box->GetCaret(), 0);
    // The first undo leaves the typed text as the state to go back to, so the second one brings
    // "abc" back with its caret.
    Ctrl('z');
    EXPECT_EQ(box->GetText(), "abc");
    EXPECT_EQ(box->GetCaret(), 3);
    // A run of Backspace is one step too.
    Key(K_VK_BACK);
    Key(K_VK_BACK);
    EXPECT_EQ(box->GetText(), "a");
    Ctrl('z');
    EXPECT_EQ(box->GetText(), "abc");
}

TEST_F(EditTest, PasteIsCutToMaxCharsAndTheCaretClamped)
{
    EditWidget* box = MakeBox();
    box->SetMaxChars(5);
    Type("ab");
    Key(K_VK_LEFT);
    host.clipboard = "123456789";
    Ctrl('v');
    // The caret stands at 1, so the paste would give "a123456789b". The cut to 5 keeps "a1234",
    // losing the old "b" too, and the caret moves back from 10 to 5.
    EXPECT_EQ(box->GetText(), "a1234");
    EXPECT_EQ(box->GetCaret(), 5);
}

TEST_F(EditTest, PasteStopsAtTheFirstLineBreakAndSkipsUndrawableOrFilteredCharacters)
{
    struct Case {
        const char* clipboard;
        const char* expected;
    };
    const Case cases[] = {
        {"one\r\ntwo", "one"}, {"one\ntwo", "one"}, {"\nlater", ""}, {"a\xC3\xA9z", "az"}, {"axbx", "ab"}, {"", ""},
    };
    // The refused 'x' matters only for "axbx"; the two-byte character in "a..z" is skipped because
    // the font cannot draw it.
    listener.refusedChar = 'x';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        EditWidget* box = MakeBox(&listener);
        host.clipboard = c.clipboard;
        Ctrl('v');
        EXPECT_EQ(box->GetText(), c.expected);
        // RemoveChild does not free the box, so it is deleted by hand. Each case then starts with
        // a new, empty one.
        manager->RemoveChild(box);
        delete box;
    }
}

TEST_F(EditTest, MaxWidthDropsCharactersFromTheEnd)
{
    EditWidget* box = MakeBox();
    // 50 pixels hold five characters. Inserting "x" into "abcde" makes 60 pixels, so the "e" at
    // the end is dropped and not the new character.
    box->SetMaxWidth(50);
    Type("abcdefg");
    EXPECT_EQ(box->GetText(), "abcde");
    Key(K_VK_HOME);
    Key(K_VK_RIGHT);
    Key(K_VK_RIGHT);
    Type("x");
    EXPECT_EQ(box->GetText(), "abxcd");
    EXPECT_EQ(box->GetCaret(), 3);
}

TEST_F(EditTest, CopyAndCutTheSelection)
{
    EditWidget* box = MakeBox();
    Select(box, "abcdefgh", 2, 5);
    EXPECT_EQ(box->GetSelectionAnchor(), 2);
    EXPECT_EQ(box->GetCaret(), 5);
    Ctrl('c');
    EXPECT_EQ(host.clipboard, "cde");
    // Copying leaves the selection in place, which the cut that follows needs.
    EXPECT_EQ(box->GetSelectionAnchor(), 2);
    Ctrl('x');
    EXPECT_EQ(box->GetText(), "abfgh");
    EXPECT_EQ(box->GetCaret(), 2);
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
    Ctrl('z');
    EXPECT_EQ(box->GetText(), "abcdefgh");
}

TEST_F(EditTest, PasswordBoxNeverCopiesItsText)
{
    EditWidget* box = MakeBox();
    box->SetPasswordChar('*');
    Select(box, "secret", 1, 4);
    host.clipboard = "";
    Ctrl('c');
    // Characters 1 to 4, "ecr", reach the clipboard as three password characters. The cut still
    // removes them, which leaves "set".
    EXPECT_EQ(host.clipboard, "***");
    Ctrl('x');
    EXPECT_EQ(host.clipboard, "***");
    EXPECT_EQ(box->GetText(), "set");
}

TEST_F(EditTest, ShiftArrowsSelectAndAPlainArrowCollapses)
{
    EditWidget* box = MakeBox();
    Type("abcdef");
    Key(K_VK_HOME);
    for (int i = 0; i < 4; ++i)
        Key(K_VK_RIGHT);
    Key(K_VK_LEFT, {K_VK_R_SHIFT});
    Key(K_VK_LEFT, {K_VK_L_SHIFT});
    EXPECT_EQ(box->GetCaret(), 2);
    EXPECT_EQ(box->GetSelectionAnchor(), 4);
    // The plain arrow only drops the selection and stays at its left end, 2, instead of moving on
    // to 1.
    Key(K_VK_LEFT);
    EXPECT_EQ(box->GetCaret(), 2);
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
}

TEST_F(EditTest, CtrlArrowsMoveByWords)
{
    EditWidget* box = MakeBox();
    Type("hello world");
    Key(K_VK_LEFT, {K_VK_L_CONTROL});
    // From the end, 11, the caret goes to the start of "world" at 6. Going right from 0 it also
    // lands on 6, past the space.
    EXPECT_EQ(box->GetCaret(), 6);
    Key(K_VK_LEFT, {K_VK_R_CONTROL});
    EXPECT_EQ(box->GetCaret(), 0);
    Key(K_VK_RIGHT, {K_VK_L_CONTROL});
    EXPECT_EQ(box->GetCaret(), 6);
    Key(K_VK_RIGHT, {K_VK_L_CONTROL});
    EXPECT_EQ(box->GetCaret(), 11);
}

TEST_F(EditTest, FilterTextVetoRestoresTextAndCaret)
{
    listener.maxTextLength = 3;
    EditWidget* box = MakeBox(&listener);
    Type("abcd");
    // The listener refuses "abcd" as longer than 3, so the box goes back to "abc" with the caret
    // behind the "c".
    EXPECT_EQ(box->GetText(), "abc");
    EXPECT_EQ(box->GetCaret(), 3);
}

TEST_F(EditTest, EnterSubmitsOnceAndKeepsTheText)
{
    EditWidget* box = MakeBox(&listener);
    Type("go");
    Key(K_VK_RETURN);
    EXPECT_EQ(listener.Take(), (Log{"Submit(name,go)"}));
    EXPECT_EQ(box->GetText(), "go");
}

TEST_F(EditTest, SetTextSelectsAllAndTheNextCharacterReplacesIt)
{
    EditWidget* box = MakeBox();
    box->SetText("hello", false);
    // With false the whole text is selected, anchor 0 and caret 5, so the next character replaces
    // all of it.
    EXPECT_EQ(box->GetCaret(), 5);
    EXPECT_EQ(box->GetSelectionAnchor(), 0);
    Type("j");
    EXPECT_EQ(box->GetText(), "j");
}

TEST_F(EditTest, DoubleClickSelectsTheWordUnderTheRelease)
{
    EditWidget* box = MakeBox();
    box->SetText("hello world", true);
    // Local x 24 is over "e" (the text starts 4 pixels in: 20..30 is 'l').
    Events().MouseMove(124, 110);
    Events().MouseDown(124, 110, 1);
    Events().MouseUp(124, 110, 1);
    // The second press already selects the word; the release then looks again at the word under
    // the pointer.
    Events().MouseDown(124, 110, 2);
    EXPECT_EQ(box->GetSelectionAnchor(), 0);
    EXPECT_EQ(box->GetCaret(), 5);
    Events().MouseUp(124, 110, 1);
    EXPECT_EQ(box->GetSelectionAnchor(), 0);
    EXPECT_EQ(box->GetCaret(), 5);
    // Released over "world" instead.
    Events().MouseDown(124, 110, 2);
    // Local x 84 less the 4-pixel margin is 80, character 8, the "r" of "world". The selection
    // becomes 6 to 11.
    Events().MouseMove(184, 110);
    Events().MouseUp(184, 110, 1);
    EXPECT_EQ(box->GetSelectionAnchor(), 6);
    EXPECT_EQ(box->GetCaret(), 11);
}

TEST_F(EditTest, FocusBlinksTheCaretAndSetsTheTextInputFlag)
{
    EditWidget* box = MakeBox();
    EXPECT_TRUE(box->IsCaretVisible());
    EXPECT_EQ(host.textInput, (std::vector<bool>{true}));
    // 41 ticks are enough to take the caret from visible to hidden once.
    for (int i = 0; i < 41; ++i)
        Tick();
    EXPECT_FALSE(box->IsCaretVisible());
    manager->SetFocus(nullptr);
    EXPECT_EQ(host.textInput, (std::vector<bool>{true, false}));
}

TEST_F(EditTest, DocumentAttributesRoundTrip)
{
    std::unique_ptr<OpalAnimation::DisplayObject> read =
        Read("<EditBox name='e' color='255,0,0' max_chars='8' max_width='120'/>");
    auto* box = dynamic_cast<EditWidget*>(read.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMaxChars(), 8);
    EXPECT_EQ(box->GetMaxWidth(), 120);
    const std::string written = displayobject_test::WriteObject(*box, 0);
    // The alpha left out in the document is written back as 255, while a colour that was not given
    // is not written at all.
    EXPECT_NE(written.find("color=\"255,0,0,255\""), std::string::npos) << written;
    EXPECT_EQ(written.find("color_selected"), std::string::npos) << written;
    EXPECT_NE(written.find("max_chars=\"8\""), std::string::npos) << written;
}

}  // namespace
}  // namespace controls_test
