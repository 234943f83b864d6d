// The edit box copies to and pastes from the system clipboard of a real
// window (run under xvfb-run): no test host is installed, so the window
// system's clipboard and key state answer.

#include <gtest/gtest.h>

#include <memory>

#include "sources/opal/Animation/controls/EditWidget.h"
#include "sources/opal/Animation/controls/EditTextInput.h"
#include "tests/support/opal/TestAtlas.h"
#include "tests/support/opal/TestGameWindow.h"

namespace {

TEST(EditWidgetClipboard, CopyAndPasteGoThroughTheSystemClipboard)
{
    testsupport::TestGameWindow window;
    ASSERT_TRUE(window.Open());
    std::unique_ptr<Opal::FontRenderer> font = testsupport::MakeFixedFont(nullptr);
    const Opal::SharedItem<Opal::Font> handle(font.get(), false);
    Opal::EditWidget source("source");
    Opal::EditWidget target("target");
    source.SetFont(handle);
    target.SetFont(handle);
    source.SetWidth(300);
    target.SetWidth(300);

    source.SetText("hello clipboard", true);
    source.KeyChar(3);
    EXPECT_EQ(KPlatform::getClipboardText(), "hello clipboard");
    target.KeyChar(22);
    EXPECT_EQ(target.GetText(), "hello clipboard");

    // Text put there by another program is cut at its first line break.
    ASSERT_EQ(SDL_SetClipboardText("first\r\nsecond"), 0);
    target.SetText("", true);
    target.KeyChar(22);
    EXPECT_EQ(target.GetText(), "first");
}

}  // namespace
