#include "game/startup/VideoScreen.h"

#include <gtest/gtest.h>

#include "tests/game/screens/ScreenSupport.h"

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
