#include "game/mainmenu/MainMenuScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/files/KPathRules.h"
#include "engine/threads/TaskQueues.h"
#include "game/carousel/CarouselPanel.h"
#include "game/mainmenu/IslandItem.h"
#include "game/profile/ProfileManager.h"
#include "game/rateme/RateMe.h"
#include "game/windows/Hints.h"
#include "services/inbox/Inbox.h"
#include "game/screens/AppSwitches.h"
#include "game/storewindows/WindowSale.h"
#include "game/storewindows/WindowStoreTest.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "tests/support/game/MenuTestWorld.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/wait/StateWait.h"

namespace {

// The main menu entered on the real layout (content/ mounted as a folder),
// without a screen manager: screen changes are refused and logged.
class MainMenuScreenTest : public testsupport::MenuTestWorld {
protected:
    // Names of the content resolve below the game folder; the test's files
    // (profiles, settings, rate-me state) lie in temporary folders.
    static void SetUpTestSuite()
    {
        previousGameFolder = KPathRules::getGameFolder().c_str();
        previousUserFolder = KPathRules::getUserDataFolder().c_str();
        KPathRules::setGameFolder(kContent);
        KPathRules::setUserDataFolder(std::filesystem::temp_directory_path().c_str());
    }
    static void TearDownTestSuite()
    {
        KPathRules::setGameFolder(previousGameFolder.c_str());
        KPathRules::setUserDataFolder(previousUserFolder.c_str());
    }

    void SetUp() override
    {
        ForgetOnceReadSwitches();
        app->GetProperties()->SetBoolean("developer", developer);
        app->GetProperties()->SetBoolean("cheat_keys", cheats);
    }
    void TearDown() override
    {
        Leave();
        MenuTestWorld::TearDown();
        ForgetOnceReadSwitches();
    }
    void Leave()
    {
        if (menu == nullptr)
            return;
        menu->OnCleanup();
        manager()->RemoveChild(menu);
        Frame();
        delete menu;
        menu = nullptr;
        owner = nullptr;
    }
    MainMenuScreen* Enter()
    {
        menu = new MainMenuScreen();
        menu->SetWidth(1024);
        menu->SetHeight(768);
        manager()->AddChild(menu, false);
        owner = menu;  // the windows open here
        menu->OnInit();
        return menu;
    }
    CarouselPanel* Carousel() { return dynamic_cast<CarouselPanel*>(menu->FindChild("IslandsCarousel")); }

    static constexpr const char* kContent = VELTRA_SOURCE_DIR "/content";
    static inline std::string previousGameFolder;
    static inline std::string previousUserFolder;
    bool developer = false;
    bool cheats = false;
    MainMenuScreen* menu = nullptr;
};

TEST_F(MainMenuScreenTest, EnteringLaysOutTheIslandsAtTheSelectedOne)
{
    ProfileManager::SetTownSelected(3);
    Enter();
    CarouselPanel* carousel = Carousel();
    ASSERT_NE(nullptr, carousel);
    EXPECT_EQ(6, carousel->GetItemCount());
    EXPECT_EQ(6, ProfileManager::GetTownCount());
    EXPECT_TRUE(carousel->IsLooped()) << "an inactive store loops the islands";
    EXPECT_EQ(carousel->GetItem(2), carousel->GetCenterItem());
    EXPECT_NE(nullptr, dynamic_cast<IslandItem*>(carousel->GetItem(0)));
    EXPECT_EQ(nullptr, menu->FindChild("Editor")) << "the editor is a developer's tool";
    EXPECT_EQ(nullptr, menu->FindChild("WindowTest"));
    EXPECT_EQ(1, RateMe::GetInstance()->GetStateValue("GameStart"));

    // Scrolling selects the island that comes to rest in the middle.
    carousel->ScrollToItem(4, true);
    for (int i = 0; i < 500 && carousel->GetMotion() != kMotionRest; ++i)
        Step();
    EXPECT_EQ(5, ProfileManager::GetTownSelected());

    // Entering again in the same run counts "GameStart" once.
    menu->OnCleanup();
    menu->OnInit();
    EXPECT_EQ(1, RateMe::GetInstance()->GetStateValue("GameStart"));
    EXPECT_EQ(carousel != Carousel(), true) << "the layout is made anew";
    EXPECT_EQ(Carousel()->GetItem(4), Carousel()->GetCenterItem());
}

// With the task queues running, the change to the menu prepares it: the
// layout is read on a worker and the library's background load completes
// the preparation, while the widget tree's updates go on (the menu is in no
// tree while it prepares, as the screen manager keeps a screen it has not
// entered). Entering then reads nothing again; leaving forgets the content,
// so the next visit prepares anew. Some visits enter while the worker may
// still read: the entry takes the read over. Many visits, so that a worker
// touching what the updates walk shows under the address sanitizer.
TEST_F(MainMenuScreenTest, ThePreparationLoadsTheContentAndEnteringReadsNothingAgain)
{
    KSystem::resetMainThreadTaskPump();
    KSystem::startTaskQueues();
    KSystem::setMainThread();
    auto* listeners = static_cast<Opal::EventListenerManager*>(Opal::GetEventListenerRegistry());
    ASSERT_NE(nullptr, listeners);
    // Steps the application as its frames do: this thread's tasks, the
    // listeners (the libraries' loaders), the widget tree (the test's own
    // screen, and the menu while it is entered).
    auto frame = [&] {
        KSystem::pumpMainThreadTasks();
        listeners->Update();
        Step();
    };
    auto pumpUntil = [&](const std::function<bool()>& done) {
        const auto until = testsupport::StateDeadline();
        while (!done() && std::chrono::steady_clock::now() < until) {
            frame();
            std::this_thread::yield();
        }
        return done();
    };
    (void)Screen();
    menu = new MainMenuScreen();
    menu->SetWidth(1024);
    menu->SetHeight(768);
    owner = menu;
    constexpr int kVisits = 6;
    for (int visit = 0; visit < kVisits; ++visit) {
        SCOPED_TRACE(visit);
        const bool enterAtOnce = visit % 2 == 1;
        menu->BeginPrepare(nullptr);
        EXPECT_EQ(menu->GetPrepareState(), Opal::kScreenPreparing);
        if (!enterAtOnce) {
            ASSERT_TRUE(pumpUntil([this] { return menu->GetPrepareState() == Opal::kScreenPrepared; }));
            EXPECT_TRUE(menu->IsContentLoaded());
            ASSERT_NE(nullptr, Carousel());
        }
        frame();
        // Nothing reads the menu while a worker may build it.
        CarouselPanel* prepared = enterAtOnce ? nullptr : Carousel();
        // Entering as the screen manager does: the content first (taken over
        // from a worker that may still read), then into the tree.
        menu->OnInit();
        EXPECT_TRUE(menu->IsContentLoaded());
        ASSERT_NE(nullptr, Carousel());
        if (!enterAtOnce) {
            EXPECT_EQ(prepared, Carousel()) << "entering reads nothing again";
        }
        manager()->AddChild(menu, false);
        EXPECT_EQ(6, Carousel()->GetItemCount());
        for (int i = 0; i < 5; ++i)
            frame();
        menu->OnCleanup();
        manager()->RemoveChild(menu);
        EXPECT_FALSE(menu->IsContentLoaded());
        EXPECT_EQ(nullptr, menu->FindChild("IslandsCarousel"));
        EXPECT_EQ(menu->GetPrepareState(), Opal::kScreenIdle);
    }
    // A follow-on still queued finds nothing to do.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_FALSE(menu->IsContentLoaded());
    KSystem::finishTaskQueues();
    KSystem::resetMainThreadTaskPump();
}

// A menu that a tree holds (the current screen asked to enter again) is
// never built on a worker: the update walks its widget lists. It loads at
// once and is prepared.
TEST_F(MainMenuScreenTest, AMenuInATreeLoadsAtOnceWhenPrepared)
{
    KSystem::resetMainThreadTaskPump();
    KSystem::startTaskQueues();
    KSystem::setMainThread();
    menu = new MainMenuScreen();
    menu->SetWidth(1024);
    menu->SetHeight(768);
    manager()->AddChild(menu, false);
    owner = menu;
    menu->BeginPrepare(nullptr);
    EXPECT_TRUE(menu->IsContentLoaded());
    EXPECT_NE(nullptr, Carousel());
    EXPECT_EQ(menu->GetPrepareState(), Opal::kScreenPrepared);
    KSystem::finishTaskQueues();
    KSystem::resetMainThreadTaskPump();
}

TEST_F(MainMenuScreenTest, EditorButtonWorksOnlyInDeveloperMode)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        developer = on;
        SetUp();
        Enter();
        EXPECT_EQ(on, menu->FindChild("Editor") != nullptr);
        testsupport::LogCapture log;
        menu->OnButtonClickedByName("editor");
        EXPECT_EQ(!on, log.contains("the editor opens only in developer mode"));
        EXPECT_EQ(on, log.contains("no screen 'Editor'"));
        Leave();
    }
}

TEST_F(MainMenuScreenTest, PlayStartsTheNextLevelOrOffersANewGameAfterTheLast)
{
    Enter();
    // The first visit's start hint would open over the windows this test reads.
    Hints::SetShown(MainMenuScreen::kStartHintId, true);
    {
        testsupport::LogCapture log;
        menu->OnButtonClickedByName("PLAY");
        EXPECT_TRUE(log.contains("no screen 'Gameplay'")) << "level 1 exists: Play leads to the gameplay";
    }
    ProfileManager::SetGameLevel(9999);
    ProfileManager::SetCoins(40);
    // Without the store the last level offers the game again; any other answer keeps the progress.
    for (const char* answer : {"Close", "Replay"}) {
        SCOPED_TRACE(answer);
        menu->OnButtonClickedByName("Play");
        Settle();
        EXPECT_EQ("WindowHintGameCompleted", OpenWindows());
        WindowController* completed = FindWindow("WindowHintGameCompleted");
        completed->SetResult(answer);
        (void)completed->Close();
        Steps(40);
        Frame();
    }
    EXPECT_EQ("WindowResetGame", OpenWindows());
    testsupport::LogCapture log;
    WindowController* confirm = FindWindow("WindowResetGame");
    confirm->SetResult("ResetGameConfirmed");
    (void)confirm->Close();
    Steps(40);
    Frame();
    EXPECT_EQ(1, ProfileManager::GetGameLevel());
    EXPECT_EQ(0, ProfileManager::GetCoins());
    EXPECT_TRUE(log.contains("no screen 'Gameplay'"));
}

// Play marks the start hint shown whatever it leads to, so a player who
// pressed Play before the hint came is not shown it on the next visit.
TEST_F(MainMenuScreenTest, PlayMarksTheStartHintShownWhateverItLeadsTo)
{
    for (int level : {1, 9999}) {
        SCOPED_TRACE(level);
        Enter();
        ProfileManager::SetGameLevel(level);
        Hints::SetShown(MainMenuScreen::kStartHintId, false);
        menu->OnButtonClickedByName("Play");
        EXPECT_TRUE(Hints::WasShown(MainMenuScreen::kStartHintId));
        testsupport::LogCapture log;
        Steps(MainMenuScreen::kStartHintTick + 5);
        EXPECT_FALSE(log.contains("GAME: MainMenu: the start hint")) << "the hint comes no more";
        Leave();
    }
}

// The first visit's start hint covers the menu. A press on a button under
// it puts the hint away and presses the button as well: Play plays, the
// gear opens the options. A press on nothing only puts the hint away.
TEST_F(MainMenuScreenTest, APressOnAButtonUnderTheStartHintPutsItAwayAndPressesTheButton)
{
    auto* listeners = static_cast<Opal::EventListenerManager*>(Opal::GetEventListenerRegistry());
    ASSERT_NE(nullptr, listeners);
    const struct {
        const char* button;  // null: a press on the sea between the islands and Play
        const char* line;
        const char* window;
    } cases[] = {
        {"Play", "GAME: MainMenu: Play at level 1 leads to level play", ""},
        {"Options", nullptr, "WindowOptions"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button != nullptr ? c.button : "nothing");
        Hints::SetShown(MainMenuScreen::kStartHintId, false);
        Enter();
        testsupport::LogCapture log;
        for (int i = 0; i < 1000 && FindWindow(MainMenuScreen::kStartHint) == nullptr; ++i)
            Step();
        ASSERT_NE(nullptr, FindWindow(MainMenuScreen::kStartHint));
        Steps(60);  // the hint has faded in
        int x = 200;
        int y = 570;
        if (c.button != nullptr) {
            OpalAnimation::DisplayObject* button = menu->FindChild(c.button);
            ASSERT_NE(nullptr, button);
            const Opal::PointF at = button->GetPosition(true);
            x = static_cast<int>(at.x + button->GetWidth() / 2.0f);
            y = static_cast<int>(at.y + button->GetHeight() / 2.0f);
        }
        listeners->MouseMove(x, y);
        listeners->MouseDown(x, y, Opal::kClickLeft);
        Step();
        listeners->MouseUp(x, y, Opal::kClickLeft);
        Settle();
        Steps(60);
        Frame();
        EXPECT_TRUE(log.contains("GAME: MainMenu: the start hint is put away")) << log.text();
        EXPECT_EQ(nullptr, FindWindow(MainMenuScreen::kStartHint));
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << log.text();
        } else {
            EXPECT_FALSE(log.contains("GAME: MainMenu: Play at")) << log.text();
        }
        EXPECT_EQ(c.window, OpenWindows());
        Leave();
    }
}

// The counter of unread messages follows the inbox while the menu shows:
// it is refreshed on every 100th tick, 0 included.
TEST_F(MainMenuScreenTest, TheNotificationCounterIsRefreshedEveryHundredTicks)
{
    Hints::SetShown(MainMenuScreen::kStartHintId, true);
    Enter();
    OpalAnimation::DisplayObject* counter = menu->FindChild("Notifications/NotificationCounter");
    ASSERT_NE(nullptr, counter);
    EXPECT_FALSE(counter->visible);
    for (int i = 0; i < 1000 && menu->tick_count < 1; ++i)
        Step();
    ASSERT_EQ(1, menu->tick_count);
    ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    for (int i = 0; i < 1000 && menu->tick_count < MainMenuScreen::kCounterTicks; ++i)
        Step();
    ASSERT_EQ(MainMenuScreen::kCounterTicks, menu->tick_count);
    EXPECT_FALSE(counter->visible) << "not before the 100th tick";
    Step();
    EXPECT_TRUE(counter->visible);
}

TEST_F(MainMenuScreenTest, IslandClicksOpenTheTownOrSayTheIslandIsClosed)
{
    Enter();
    ProfileManager::SetTownLocked(2, true);
    CarouselPanel* carousel = Carousel();
    menu->OnItemClicked(carousel, carousel->GetItem(1));
    Settle();
    EXPECT_EQ("WindowIslandClosed", OpenWindows());
    EXPECT_EQ(1, ProfileManager::GetTownSelected()) << "a closed island is not selected";

    testsupport::LogCapture log;
    menu->OnItemClicked(carousel, carousel->GetItem(0));
    EXPECT_TRUE(log.contains("no screen 'Town'"));
}

TEST_F(MainMenuScreenTest, TheDebugRateButtonAlternatesItsTwoDialogs)
{
    cheats = true;
    SetUp();
    profiles.store.SetActive(true);
    Enter();
    ASSERT_NE(nullptr, menu->FindChild("WindowRate"));
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        menu->OnButtonClickedByName("WindowRate");
        Settle();
        const std::string open = OpenWindows();
        seen += open.substr(open.find("WindowRateMe")) + ";";
        WindowController* w = FindWindow(open.substr(open.find("WindowRateMe")));
        ASSERT_NE(nullptr, w);
        (void)w->Close();
        Steps(40);
        Frame();
    }
    EXPECT_EQ("WindowRateMe;WindowRateMe2;WindowRateMe;", seen);
}

TEST_F(MainMenuScreenTest, TheDebugStoreButtonsOpenTheSaleAndTheStoreTestWindowOnlyWithCheatKeys)
{
    Enter();
    menu->OnButtonClickedByName("WindowSale");
    menu->OnButtonClickedByName("StoreTest");
    Settle();
    EXPECT_EQ("", OpenWindows()) << "debug buttons need cheat keys";
    Leave();

    cheats = true;
    SetUp();
    Enter();
    ASSERT_NE(nullptr, menu->FindChild("WindowSale"));
    ASSERT_NE(nullptr, menu->FindChild("StoreTest"));
    menu->OnButtonClickedByName("WindowSale");
    Settle();
    auto* sale = dynamic_cast<WindowSale*>(FindWindow("WindowSale"));
    ASSERT_NE(nullptr, sale);
    EXPECT_EQ(7, sale->GetSalePack());
    ASSERT_NE(nullptr, sale->GetDialog()->FindChild("sale1"));
    EXPECT_TRUE(sale->GetDialog()->FindChild("sale1")->visible);
    EXPECT_FALSE(sale->GetDialog()->FindChild("sale2")->visible);
    (void)sale->Close();
    Steps(40);
    Frame();

    menu->OnButtonClickedByName("StoreTest");
    Settle();
    EXPECT_NE(nullptr, dynamic_cast<WindowStoreTest*>(FindWindow("WindowStoreTest"))) << OpenWindows();
}

}  // namespace
