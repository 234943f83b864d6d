#include "engine/window/KFullscreenFocus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a script of what the window system reports, one letter a report:
// L the focus went to another window, l the focus went nowhere, G the focus
// came back, H the window is seen hidden, V the window is seen shown. The
// answer has one letter an answer: M minimise, S show again, - nothing.
std::string Play(const std::string& script)
{
    KFullscreenFocus focus;
    std::string answers;
    for (const char report : script) {
        KFullscreenFocus::Action action = KFullscreenFocus::Action::None;
        switch (report) {
        case 'L': action = focus.focusLost(true); break;
        case 'l': action = focus.focusLost(false); break;
        case 'G': focus.focusGained(); break;
        case 'H': action = focus.settle(true); break;
        case 'V': action = focus.settle(false); break;
        default: ADD_FAILURE() << "no report " << report;
        }
        answers += action == KFullscreenFocus::Action::Minimize    ? 'M'
                   : action == KFullscreenFocus::Action::ShowAgain ? 'S'
                                                                   : '-';
    }
    return answers;
}

TEST(FullscreenFocus, MinimisesOnlyForAnotherWindowAndShowsAgainWhenTheFocusIsBackInAnyOrder)
{
    const struct {
        const char* name;
        const char* script;
        const char* answers;
    } cases[] = {
        {"another window takes the focus: minimised once, then hidden as asked", "LLH", "M--"},
        {"the game's own switch moves the focus nowhere and back", "lVGV", "----"},
        {"losses a closed box left behind, handled with the box gone", "llGV", "----"},
        {"the focus is back before the minimise hides the window", "LGVH", "M--S"},
        {"the focus is back, the minimise hides the window and the focus goes nowhere", "LGlH", "M--S"},
        {"the focus is back, reported after the window was seen hidden", "LHGH", "M--S"},
        {"the player comes back through the task bar", "LHGV", "M---"},
        {"hidden by the player with no other window focused stays hidden", "lH", "--"},
        {"hidden while it holds the focus", "H", "S"},
        {"a later real loss minimises again", "LGVHGL", "M--S-M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Play(c.script), c.answers) << c.script;
    }
}

TEST(FullscreenFocus, EnteringFullScreenForgetsWhatWasUnderWay)
{
    KFullscreenFocus focus;
    EXPECT_EQ(focus.focusLost(true), KFullscreenFocus::Action::Minimize);
    focus.reset(false);
    EXPECT_EQ(focus.settle(true), KFullscreenFocus::Action::None) << "no minimise is under way";
    focus.reset(true);
    EXPECT_EQ(focus.settle(true), KFullscreenFocus::Action::ShowAgain) << "a window with the focus is shown";
}

}  // namespace
