// A new player's way through the shipped game, headless: the program's
// gameplay screen (its layout, library and windows from content/) plays the
// shipped levels in order with the computer player making the moves, and
// after every win the program's town screen spends the stars on the shipped
// towns and their price tables. A person clicks every window away as it
// comes, buys whatever offer of the dock the stars pay, and at each level's
// start drops every bonus the panel holds onto the board once, so that what
// the towns give is used up. On the way every tool of the bonus panel and
// every tool a town gives unlocks, and the bonus panel's first-time hints
// about the second and the third bomb open: that one is there to use (hints
// 25 and 26) and, once none is left, that more can be bought (30 and 31).
// The way ends once all of that was seen, or after the last shipped level.
//
// The store sells nothing, as for every player of this platform; the prices
// and rewards are the shipped properties (content/properties/store.xml).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "game/bonusbutton/BonusButton.h"
#include "game/effects/GfxLayer.h"
#include "game/gameplay/BonusPanelButtons.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/grid/Grid.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/ScreenWidgetStretch.h"
#include "game/storewindows/RegisterStoreWindows.h"
#include "game/town/DockItem.h"
#include "game/town/DockPanel.h"
#include "game/town/TownPrice.h"
#include "game/townscreen/TownScreen.h"
#include "game/windows/Hints.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/opal/WithoutTransitions.h"
#include "tests/support/services/FakeStoreStatus.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// The bonus panel's first-time hints this way must open, by id and dialog.
const std::map<int, std::string> kBombHints = {{25, "WindowHint_BonusPanelBomb2"},
                                               {26, "WindowHint_BonusPanelBomb3"},
                                               {30, "WindowHint_BonusPanelBomb2Buy"},
                                               {31, "WindowHint_BonusPanelBomb3Buy"}};

// Steps of 10 ms a level may take, windows and all, before the way is
// called stuck. The hexagonal boards of four colours can take minutes of
// game time for the bonus bricks of the level's end to go off (each fired
// bomb's fall makes new ones).
constexpr int kLevelSteps = 300000;
constexpr int kWindowSteps = 1500;

class App : public Opal::OpalAppBase {
public:
    App()
    {
        ForgetOnceReadSwitches();
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
    ~App() override { ForgetOnceReadSwitches(); }
};

class PlainScreen : public testsupport::WithoutTransitions<ScreenWidgetStretch> {};

std::unique_ptr<Opal::DOMDoc> ReadContent(const char* path)
{
    return std::unique_ptr<Opal::DOMDoc>(Opal::DOMDoc::FromFileName(path));
}

// The elements below `node`, depth first, whose element name is `type`,
// with the attribute `attribute` of each.
void Collect(const Opal::DOMNodeIterator& node, const char* type, const char* attribute, std::vector<std::string>& out)
{
    for (const Opal::DOMNodeIterator& it : Opal::Children(node)) {
        if (it.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        if (KString(it.GetName()) == KString(type)) {
            const Opal::DOMAttributeIterator a = it.FindAttribute(attribute);
            out.push_back(a.IsPresent() ? a.GetString().c_str() : "");
        }
        Collect(it, type, attribute, out);
    }
}

// The islands the main menu's carousel shows: the game's town count.
int ShippedIslands()
{
    std::unique_ptr<Opal::DOMDoc> menu = ReadContent("screens/mainmenu/layout");
    std::vector<std::string> islands;
    if (menu)
        Collect(menu->GetRoot(), "IslandItem", "name", islands);
    return static_cast<int>(islands.size());
}

// The bonus panel's buttons of the shipped gameplay layout.
std::vector<std::string> ShippedPanelTools()
{
    std::unique_ptr<Opal::DOMDoc> layout = ReadContent(GameplayScreen::kLayout);
    std::vector<std::string> tools;
    if (layout)
        Collect(layout->GetRoot(), "ButtonBonus", "name", tools);
    return tools;
}

class BonusUnlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        RegisterGameEffects();
        RegisterStoreWindows();
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
        KPathRules::setUserDataFolder(temp.path().c_str());
        app = std::make_unique<App>();
        Opal::PropertiesParser prices(app->GetProperties());
        ASSERT_TRUE(prices.ParsePropertiesFile(Opal::DOMDoc::ResolveFileName("properties/store")));
        Opal::SetAppObjectLibrary(&mainLibrary);
        ASSERT_TRUE(mainLibrary.OpenRepository("properties/resources"));

        ProfileManager::SetProfileFolderOverride(std::filesystem::path(temp.path()) / "profiles");
        ProfileManager::SetUserSettings(app->GetSettings());
        ASSERT_TRUE(ProfileManager::GetInstance()->ActivateSlot(0));
        islands = ShippedIslands();
        ASSERT_GE(islands, 2);
        ProfileManager::SetTownCount(islands);
        ASSERT_TRUE(ProfileManager::ResetProgress());
        Hints::Reset();
        Hints::Load();

        screens = std::make_unique<Opal::GameScreenManager>(app->GetWidgetManager());
        screens->ManageGameScreen("MainMenu", std::make_unique<PlainScreen>(), false);
        auto level = std::make_unique<testsupport::WithoutTransitions<GameplayScreen>>();
        gameplay = level.get();
        screens->ManageGameScreen("Gameplay", std::move(level), false);
        auto island = std::make_unique<testsupport::WithoutTransitions<TownScreen>>();
        town = island.get();
        screens->ManageGameScreen("Town", std::move(island), false);
        ASSERT_TRUE(screens->Init("MainMenu", true));
        Opal::SeedRand(1);
    }
    void TearDown() override
    {
        screens.reset();
        Frame();
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        KPathRules::setUserDataFolder("");
        KPathRules::setGameFolder("");
        Opal::SetAppObjectLibrary(nullptr);
        app.reset();
    }

    // ---- the frame loop

    void Frame() { app->ProcessDeferredDeletes(); }
    void Step()
    {
        app->GetWidgetManager()->Events().Update();
        app->GetWidgetManager()->Events().UpdateF(0.01f);
        Frame();
        NoteWindows();
    }
    template <typename Done>
    bool StepUntil(Done done, int maxSteps)
    {
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    bool IsCurrent(const char* name) const { return screens->GetCurrentScreenName() == KString(name); }
    Opal::ScreenWidget* Current() const
    {
        if (IsCurrent("Gameplay"))
            return gameplay;
        if (IsCurrent("Town"))
            return town;
        return nullptr;
    }

    // ---- windows

    // The open windows of the current screen.
    std::vector<WindowController*> Windows() const
    {
        std::vector<WindowController*> open;
        Opal::ScreenWidget* screen = Current();
        for (size_t i = 0; screen != nullptr && i < screen->GetChildCount(); ++i)
            if (auto* w = dynamic_cast<WindowController*>(screen->GetChildAt(i)))
                if (w->GetDialog() != nullptr && !w->IsClosing())
                    open.push_back(w);
        return open;
    }
    // Whether the current screen holds a window of that dialog, closing or
    // not.
    bool HasWindowChild(const char* dialog) const
    {
        Opal::ScreenWidget* screen = Current();
        for (size_t i = 0; screen != nullptr && i < screen->GetChildCount(); ++i)
            if (auto* w = dynamic_cast<WindowController*>(screen->GetChildAt(i)))
                if (w->GetDialog() != nullptr && w->GetDialog()->GetName() == KString(dialog))
                    return true;
        return false;
    }
    WindowController* Window(const char* dialog) const
    {
        for (WindowController* w : Windows())
            if (w->GetDialog()->GetName() == KString(dialog))
                return w;
        return nullptr;
    }
    void NoteWindows()
    {
        for (WindowController* w : Windows())
            if (opened.insert(w->GetDialog()->GetName().c_str()).second)
                std::printf("level %d: %s opens\n", ProfileManager::GetGameLevel(), w->GetDialog()->GetName().c_str());
    }
    // What a person presses to put a window away: the button that goes on.
    static const char* Answer(const std::string& dialog)
    {
        static const std::map<std::string, const char*> answers = {
            {"WindowStart", "Play"},         {"WindowCompleted", "Next"},     {"WindowFailed", "Replay"},
            {"WindowFailedBonus", "Replay"}, {"WindowRelaxedMode", "Normal"}, {"WindowNewBonus", "Ok"},
            {"WindowTownCompleted", "Ok"},   {"WindowIslandOpened", "Ok"},    {"WindowNoStars", "Ok"},
        };
        const auto known = answers.find(dialog);
        return known != answers.end() ? known->second : "Close";
    }
    // Presses the answer of every open window that takes input; whether any
    // was open.
    bool AnswerWindows()
    {
        bool any = false;
        for (WindowController* w : Windows()) {
            any = true;
            if (w->IsBusy())
                continue;
            const KString dialog = w->GetDialog()->GetName();
            w->OnDialogButton(dialog, Answer(dialog.c_str()));
        }
        return any;
    }

    // ---- a level

    GameMatch& Match() const { return *gameplay->GetMatch(); }

    // Enters the level Play starts, from the start window to its end: won
    // (true) or not.
    bool PlayLevel()
    {
        const int level = ProfileManager::GetGameLevel();
        if (!ReplaceWithLevel(*screens, LevelToPlay()) || gameplay->GetMatch() == nullptr) {
            ADD_FAILURE() << "level " << level << " does not start";
            return false;
        }
        // Start hints come before the start window; the bonus panel's hint
        // after its Play, once the screen's start lists have run.
        bool started = false;
        if (!StepUntil(
                [&] {
                    if (WindowController* w = Window("WindowStart"); w != nullptr && !w->IsBusy()) {
                        w->OnDialogButton("WindowStart", "Play");
                        started = true;
                    } else if (!started) {
                        (void)AnswerWindows();
                    }
                    return started;
                },
                kWindowSteps)) {
            ADD_FAILURE() << "level " << level << ": no start window";
            return false;
        }
        // The start window's close runs the start lists and then the hint.
        if (!StepUntil([&] { return !HasWindowChild("WindowStart") && !gameplay->HasMutators(); }, kWindowSteps)) {
            ADD_FAILURE() << "level " << level << ": the start does not settle";
            return false;
        }
        (void)StepUntil([&] { return !AnswerWindows(); }, kWindowSteps);
        UseEveryBonus(level);
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (IsCurrent("Gameplay") && gameplay->GetMatch() != nullptr)
                Match().SetAutoPlay(true);
            // To the level's end window, past the hints on the way.
            bool ended = false;
            bool won = false;
            (void)StepUntil(
                [&] {
                    if (!IsCurrent("Gameplay"))
                        return true;
                    if (Window("WindowCompleted") != nullptr)
                        won = ended = true;
                    else if (Window("WindowFailed") != nullptr || Window("WindowFailedBonus") != nullptr)
                        ended = true;
                    (void)AnswerWindows();
                    return ended && Windows().empty();
                },
                kLevelSteps);
            if (won || !IsCurrent("Gameplay")) {
                // The screen changes at its next update.
                (void)StepUntil([&] { return !IsCurrent("Gameplay"); }, kWindowSteps);
                return ProfileManager::GetGameLevel() > level;
            }
            if (!ended) {
                const GameMatch& m = Match();
                ADD_FAILURE() << "level " << level << " does not end: busy " << m.IsBusy(true) << ", complete "
                              << m.IsLevelComplete(false, false) << ", limit " << m.IsLimitReached() << ", outcome "
                              << gameplay->GetOutcome().GetState();
                return false;
            }
            std::printf("level %d: failed, played again\n", level);
        }
        return false;
    }

    // A cell of the board with a plain coloured brick, from the middle out.
    std::vector<GridCell> BrickCells() const
    {
        std::vector<GridCell> cells;
        const MatchBoard& board = Match().GetBoard();
        for (int row = 0; row < board.GetRows(); ++row)
            for (int column = 0; column < board.GetColumns(); ++column)
                if (IsColourKind(board.GetBrick(column, row).GetKind(true)))
                    cells.push_back({column, row});
        const GridCell middle{board.GetColumns() / 2, board.GetRows() / 2};
        std::stable_sort(cells.begin(), cells.end(), [&](const GridCell& a, const GridCell& b) {
            auto d = [&](const GridCell& c) {
                return std::abs(c.column - middle.column) + std::abs(c.row - middle.row);
            };
            return d(a) < d(b);
        });
        return cells;
    }

    // Drops one of every bonus the panel holds onto a brick, as a person
    // does with the pointer: a click on the button picks the bonus up, the
    // next press on the board puts it down.
    void UseEveryBonus(int level)
    {
        BonusPanelButtons* panel = gameplay->GetBonusPanel();
        ASSERT_NE(panel, nullptr);
        for (BonusButton* button : panel->GetButtons()) {
            if (button->GetCount() < 1)
                continue;
            const int before = button->GetCount();
            for (const GridCell& cell : BrickCells()) {
                if (!StepUntil([&] { return !Match().IsBusy(true) && Windows().empty(); }, kWindowSteps))
                    break;
                button->MouseDown(5, 5, 1, 1);
                button->MouseUp(5, 5, 1);
                const Opal::Vector2 at = gameplay->GetBoardView()->GetCellPosition(cell.column, cell.row);
                button->AppMouseDown(static_cast<int>(at.x), static_cast<int>(at.y));
                if (button->GetCount() < before)
                    break;
            }
            EXPECT_EQ(button->GetCount(), before - 1)
                << "level " << level << ": " << button->GetName().c_str() << " was not taken by the board";
            std::printf("level %d: %s used, %d left\n", level, button->GetName().c_str(), button->GetCount());
        }
    }

    // ---- the town

    bool TownIsQuiet() const
    {
        const DockPanel* dock = town->GetDock();
        return Windows().empty() && !town->HasMutators() && !town->IsRewardPending() &&
               (dock == nullptr || (dock->GetZoomed() == nullptr && dock->GetRemoving() == nullptr));
    }

    // Buys every offer the stars pay, first dock slot first, then presses
    // Play. False when the town does not settle.
    bool SpendStars()
    {
        if (!StepUntil([&] { return town->IsContentLoaded(); }, kWindowSteps))
            return false;
        for (int purchase = 0; purchase < 50; ++purchase) {
            if (!StepUntil(
                    [&] {
                        (void)AnswerWindows();
                        return TownIsQuiet();
                    },
                    kWindowSteps))
                return false;
            const int slot = town->FindAffordableItem();
            if (slot < 0)
                break;
            DockPanel* dock = town->GetDock();
            DockItem* item = dock->GetItems()[static_cast<size_t>(slot)];
            const TownPriceEntry price = item->GetPrice();
            std::printf("level %d: town %d, building %d stage %d for %d stars%s%s\n",
                        ProfileManager::GetGameLevel() - 1, town->GetTownNumber(), price.building + 1, price.stage,
                        price.stars, price.bonusTool.empty() ? "" : ", gives ", price.bonusTool.c_str());
            dock->OnButtonPressed(item);
            if (!StepUntil([&] { return dock->GetZoomed() == item && !town->HasMutators(); }, kWindowSteps))
                return false;
            dock->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(item->FindChild("Buy")));
        }
        town->OnButtonClickedByName("Play");
        Step();
        return true;
    }

    // ---- what the way has shown

    std::vector<std::string> Tools()
    {
        std::vector<std::string> tools = ShippedPanelTools();
        for (int n = 1; n <= islands; ++n)
            if (const TownPrice* table = TownPrice::Find(&mainLibrary, TownPriceName(n)))
                for (const TownPriceEntry& entry : table->GetEntries())
                    if (!entry.bonusTool.empty())
                        tools.push_back(entry.bonusTool.c_str());
        std::sort(tools.begin(), tools.end());
        tools.erase(std::unique(tools.begin(), tools.end()), tools.end());
        return tools;
    }
    bool AllSeen(const std::vector<std::string>& tools) const
    {
        for (const std::string& tool : tools)
            if (ProfileManager::GetBonusCount(tool) < 0)
                return false;
        for (const auto& [id, dialog] : kBombHints)
            if (opened.count(dialog) == 0)
                return false;
        return true;
    }

    TempFolder temp{"bonus-unlocks"};
    testsupport::FakeStoreStatus store{false};
    std::unique_ptr<App> app;
    Opal::Library mainLibrary;
    std::unique_ptr<Opal::GameScreenManager> screens;
    GameplayScreen* gameplay = nullptr;
    TownScreen* town = nullptr;
    int islands = 0;
    std::set<std::string> opened;
};

}  // namespace

TEST_F(BonusUnlocks, TheShippedLevelsAndTownsUnlockEveryToolAndTheBombHints)
{
    const std::vector<int> levels = testsupport::ListShippedLevels();
    ASSERT_FALSE(levels.empty());
    const std::vector<std::string> tools = Tools();
    ASSERT_GE(tools.size(), 5u);
    while (!AllSeen(tools) && ProfileManager::GetGameLevel() <= levels.back()) {
        const int level = ProfileManager::GetGameLevel();
        ASSERT_TRUE(PlayLevel()) << "level " << level;
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(IsCurrent("Town")) << "after level " << level;
        ASSERT_TRUE(SpendStars()) << "the town after level " << level << " does not settle";
    }
    for (const std::string& tool : tools)
        EXPECT_GE(ProfileManager::GetBonusCount(tool), 0) << tool << " is never unlocked";
    for (const auto& [id, dialog] : kBombHints) {
        EXPECT_EQ(opened.count(dialog), 1u) << dialog << " never opens";
        EXPECT_TRUE(Hints::WasShown(id)) << "hint " << id;
    }
}
