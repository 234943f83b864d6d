#include "game/startup/LoaderScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/window/KWindowEvent.h"
#include "game/controls/SimpleObjects.h"
#include "game/startup/StartupFlow.h"
#include "services/socialhelper/SocialHelper.h"
#include "tests/support/game/MenuTestWorld.h"
#include "tests/support/opal/TestAtlas.h"
#include "tests/support/render/MockRenderSystem.h"

TEST(LoaderProbes, Thresholds)
{
    struct Case {
        int previous;
        int last;
        bool rttTooSlow;
        bool blurTooSlow;
    };
    // previous = the first probe's rate, last = the second probe's.
    const Case cases[] = {
        {60, 52, false, true},     // blur costs 13 %: too slow
        {50, 58, true, false},     // without the texture 8 frames and 16 % faster
        {50, 53, false, false},    // 3 frames, 6 %: keep the texture
        {100, 110, false, false},  // exactly 10 %, but 10 frames: too slow for rtt
        {45, 36, false, true},     // -9 and -20 %: too slow
        {48, 45, false, false},    // -3, -6 %, 45 fps: fine
        {41, 39, false, true},     // 39 fps: too slow whatever the change
        {60, 50, false, true},     // -10: too slow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.last);
        Opal::PerfMonitorChange change;
        change.drawDifference = c.last - c.previous;
        change.drawRatio = static_cast<float>(c.last) / static_cast<float>(c.previous) - 1.0f;
        const bool tenFrames = change.drawDifference >= 10;
        EXPECT_EQ(IsRenderToTextureTooSlow(change), c.rttTooSlow || tenFrames);
        EXPECT_EQ(IsBlurTooSlow(change, c.last), c.blurTooSlow);
    }
    // The blur probe at -9 frames and -5 %: enabled at 45 fps, disabled at 39.
    Opal::PerfMonitorChange edge;
    edge.drawDifference = -9;
    edge.drawRatio = -0.05f;
    EXPECT_FALSE(IsBlurTooSlow(edge, 45));
    EXPECT_TRUE(IsBlurTooSlow(edge, 39));
    EXPECT_EQ(kLoaderBlurRateFloor, 56);
}

namespace {

// The loader on its own, without its layout: a flow that records what the
// loader asks of the application, and the main library's end reported.
class LoaderFlowTest : public testsupport::MenuTestWorld, public StartupFlow {
protected:
    void SetUp() override
    {
        loader = new LoaderScreen(this, false);
        loader->SetWidth(1024);
        loader->SetHeight(768);
        manager()->AddChild(loader, true);
    }
    void RemoveLogoScreens() override { asked.push_back("logos"); }
    void RegisterGameScreens() override { asked.push_back("register"); }
    void PrepareMainMenu() override { asked.push_back("prepare"); }
    void ShowMainMenu() override { asked.push_back("menu"); }
    bool IsUnattendedRun() const override { return unattended; }

    LoaderScreen* loader = nullptr;
    std::vector<std::string> asked;
    bool unattended = false;
};

}  // namespace

// Once loaded, the desktop loader leaves with Play or any key but Escape,
// the back key, which ends the game instead (the application's back event).
TEST_F(LoaderFlowTest, PlayOrAnyKeyButEscapeLeavesOnceLoaded)
{
    loader->KeyDown(K_VK_SPACE);
    loader->OnButtonClickedByName("Play");
    EXPECT_TRUE(asked.empty()) << "nothing before loading has finished";
    loader->OnLibraryFinished(app->GetLibrary());
    ASSERT_TRUE(loader->IsLoaded());
    EXPECT_EQ(asked, std::vector<std::string>{"register"});
    asked.clear();
    loader->KeyDown(K_VK_ESCAPE);
    EXPECT_TRUE(asked.empty());
    loader->KeyDown(K_VK_SPACE);
    loader->OnButtonClickedByName("play");
    EXPECT_EQ(asked, (std::vector<std::string>{"menu", "menu"}));
}

// A run counted from the main menu has nobody to press a key: once loaded,
// the loader leaves for the menu by itself.
TEST_F(LoaderFlowTest, AnUnattendedRunLeavesByItselfOnceLoaded)
{
    unattended = true;
    loader->OnLibraryFinished(app->GetLibrary());
    ASSERT_TRUE(loader->IsLoaded());
    EXPECT_EQ(asked, (std::vector<std::string>{"register", "menu"}));
}

// The social button shows while the player is not logged in, refreshed
// every 100 ticks; a click opens the social login.
TEST_F(LoaderFlowTest, TheSocialButtonShowsWhileNotLoggedInAndOpensTheLogin)
{
    auto button = std::make_unique<OpalAnimation::DisplayObject>();
    button->SetName("Facebook");
    button->SetVisible(false);
    OpalAnimation::DisplayObject* facebook = button.get();
    loader->AddChild(button.release(), true);
    loader->tick_count = 1;
    loader->Tick();
    EXPECT_FALSE(facebook->visible) << "only on every 100th tick";
    loader->tick_count = 100;
    loader->Tick();
    EXPECT_TRUE(facebook->visible);

    static int logins = 0;
    logins = 0;
    SocialHelper::SetLoginWindowOpener([](Opal::ScreenWidget*) { ++logins; });
    loader->OnLibraryFinished(app->GetLibrary());
    loader->OnButtonClickedByName("Facebook");
    SocialHelper::SetLoginWindowOpener(nullptr);
    EXPECT_EQ(logins, 1);
}

// A picture as the progress display: the right-hand part of it shows,
// growing to the left; a fraction above 1 shows it whole.
TEST_F(LoaderFlowTest, AnImageRectFillShowsTheRightHandPartOfItsPicture)
{
    mockrender::MockRenderSystem device;
    auto progress = std::make_unique<OpalAnimation::DisplayObject>();
    progress->SetName("Progress");
    auto fill = std::make_unique<ImageRect>();
    fill->SetName("Fill");
    fill->SetImage(testsupport::MakeAtlas(&device, 200, 20, 1, 1));
    ImageRect* picture = fill.get();
    progress->AddChild(fill.release(), true);
    loader->AddChild(progress.release(), true);
    struct Case {
        float fraction;
        Opal::RectF source;
    };
    const Case cases[] = {
        {0.0f, {200, 0, 0, 20}}, {0.25f, {150, 0, 50, 20}}, {1.0f, {0, 0, 200, 20}}, {1.5f, {0, 0, 200, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        loader->ShowProgress(c.fraction);
        EXPECT_EQ(picture->GetSourceRect().x, c.source.x);
        EXPECT_EQ(picture->GetSourceRect().y, c.source.y);
        EXPECT_EQ(picture->GetSourceRect().width, c.source.width);
        EXPECT_EQ(picture->GetSourceRect().height, c.source.height);
    }
    // Remove the picture before its device goes.
    loader->RemoveAllChildren(true);
}
