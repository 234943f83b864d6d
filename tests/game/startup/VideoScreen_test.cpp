#include "game/startup/VideoScreen.h"

#include <gtest/gtest.h>

#include "tests/game/screens/ScreenSupport.h"
#include "tests/support/log/LogCapture.h"

namespace {

OpalAnimation::DisplayObject* Add(OpalAnimation::DisplayObject* parent, const char* name, const char* type)
{
    auto* child = new OpalAnimation::DisplayObject;
    child->SetName(name);
    if (type != nullptr)
        child->AddTypeName(type);
    parent->AddChild(child, true);
    return child;
}

}  // namespace

TEST(VideoScreen, SubtitlesChosenByLanguage)
{
    struct Case {
        const char* language;
        bool en;
        bool de;
        bool fallback;
    };
    const Case cases[] = {{"en", true, false, false}, {"DE", false, true, false}, {"fr", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        screens_test::TestApp app;
        VideoScreen screen;
        OpalAnimation::DisplayObject* en = Add(&screen, "EN", "Subtitles");
        OpalAnimation::DisplayObject* text = Add(&screen, "Text", nullptr);
        OpalAnimation::DisplayObject* fallback = Add(text, "default", nullptr);
        OpalAnimation::DisplayObject* de = Add(text, "de", "Subtitles");
        OpalAnimation::DisplayObject* again = Add(&screen, "en", "Subtitles");
        fallback->SetVisible(false);
        screen.FlushPending();
        screen.ChooseSubtitles(c.language);
        EXPECT_EQ(en->IsVisibleInTree(), c.en);
        EXPECT_FALSE(again->IsVisibleInTree());  // only the first match
        EXPECT_EQ(de->IsVisibleInTree(), c.de);
        EXPECT_EQ(fallback->IsVisibleInTree(), c.fallback);
    }
}

// A key, a click and Exit each skip the film; whichever comes first, the
// screen leaves once (a second pop would take the screen below with it).
TEST(VideoScreen, AKeyAClickOrExitSkipsItOnce)
{
    const struct {
        const char* what;
        void (*press)(VideoScreen&);
        const char* line;
    } cases[] = {
        {"key", [](VideoScreen& s) { s.KeyDown(32); }, "GAME: intro film: skipped by a key"},
        {"click", [](VideoScreen& s) { s.MouseDown(10, 10, 0, 1); }, "GAME: intro film: skipped by a click"},
        {"Exit", [](VideoScreen& s) { s.OnButtonClickedByName("Exit"); }, "GAME: intro film: skipped by Exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screens_test::TestApp app;
        testsupport::LogCapture log;
        VideoScreen screen;
        c.press(screen);
        screen.KeyDown(13);
        screen.MouseDown(0, 0, 0, 1);
        screen.OnButtonClickedByName("Exit");
        EXPECT_EQ(log.count(c.line), 1);
        EXPECT_EQ(log.count("GAME: intro film:"), 1) << log.text();
    }
}
