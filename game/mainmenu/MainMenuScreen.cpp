/*
 * Drives the main menu from loading to leaving. PrepareToEnter starts the layout read,
 * EnsureContentLoaded finishes whatever is left of it, and OnInit prunes the layout, initialises
 * it and connects the carousel, the rate-me prompt and the effect layer; OnCleanup undoes this so
 * that the next visit loads again. While the menu shows, buttons and keys meet in
 * OnButtonClickedByName, and Play turns the current facts into a level, a window or the replay
 * offer. Carousel events store the selected town in the profile, which is where the next entry
 * scrolls to.
 */
#include "game/mainmenu/MainMenuScreen.h"

#include "engine/system/VeltraAssert.h"
#include "engine/window/KWindowEvent.h"
#include "game/carousel/CarouselPanel.h"
#include "game/effects/GfxLayer.h"
#include "game/level/LevelFile.h"
#include "game/mainmenu/IslandItem.h"
#include "game/menuwindows/GameReset.h"
#include "game/menuwindows/WindowDialogTest.h"
#include "game/menuwindows/WindowOptions.h"
#include "game/menuwindows/WindowProfiles.h"
#include "game/menuwindows/WindowRateMe.h"
#include "game/panels/PanelBase.h"
#include "game/panels/PanelIsland.h"
#include "game/profile/ProfileManager.h"
#include "game/rateme/RateMe.h"
#include "game/screens/AppSwitches.h"
#include "game/storewindows/WindowSale.h"
#include "game/storewindows/WindowStoreTest.h"
#include "game/screens/LayoutPruning.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/StringCompare.h"
#include "game/socialwindows/WindowFacebook.h"
#include "game/socialwindows/WindowFriendList.h"
#include "game/socialwindows/WindowNotifications.h"
#include "game/windows/Hints.h"
#include "game/windows/OpenWindow.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

namespace {

// Alternates the two rate dialogs of the debug button, for the whole run.
int g_rateDialogCounter = 0;

// StringCompare gives 0 for a match.
bool Is(const KString& name, const char* wanted)
{
    return Opal::StringCompare(name, wanted) == 0;
}

// The point effects start from: the item's middle on the screen.
void ItemMiddle(CarouselItem* item, float& x, float& y)
{
    // An item at x = 100 with a width of 80 gives x = 140.
    const Opal::PointF at = item->GetPosition(true);
    x = at.x + item->GetWidth() / 2.0f;
    y = at.y + item->GetHeight() / 2.0f;
}

Opal::Properties* Settings()
{
    // Null when there is no application object, so callers test the result.
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr ? app->GetSettings() : nullptr;
}

}  // namespace

MainMenuScreen::MainMenuScreen()
{
    AddTypeName("MainMenuScreen");
}

MainMenuScreen::~MainMenuScreen()
{
    // A layout read still running on a worker ends before the screen goes.
    content_load.Stop();
    RateMe::DestroyInstance();
}

void MainMenuScreen::PrepareToEnter(Opal::GameScreenManager* to)
{
    // The manager passed in takes precedence; the screen's own one is the fallback.
    Opal::GameScreenManager* owner = to != nullptr ? to : manager;
    // The layout is already read, so the manager only has to be told.
    if (content_loaded) {
        NotifyPrepared(owner);
        return;
    }
    // A worker may build only a screen no update reaches: the update walks
    // an attached screen's widget lists while the layout read rebuilds them.
    // A screen still in a tree (the current one, asked to enter again) loads
    // at once.
    if (GetParent() != nullptr) {
        EnsureContentLoaded();
        return;
    }
    // The library's end (OnLibraryFinished) completes the preparation.
    const bool started = content_load.Start(
        [this] {
            // This step builds the layout and may run on a worker, so it touches neither
            // content_loaded nor the library. Those wait for the completion step below.
            VELTRA_ASSERT(GetParent() == nullptr, "a screen is built on a worker only while no tree holds it");
            OpenFile(kLayout);
        },
        [this] {
            // Set only once the layout is complete, since EnsureContentLoaded takes the flag to
            // mean that nothing is left to read.
            content_loaded = true;
            LoadLibrary(false);
        });
    // No background read could be started, so the content is loaded here, before the call returns.
    if (!started)
        EnsureContentLoaded();
}

void MainMenuScreen::EnterScreen()
{
    // Nothing touches the screen while a worker still builds it.
    EnsureContentLoaded();
    ScreenWidgetStretch::EnterScreen();
}

void MainMenuScreen::EnsureContentLoaded()
{
    // Both EnterScreen and OnInit call this; whichever comes second returns here.
    if (content_loaded)
        return;
    // TakeOver claims a read that the preparation started. Only when it reports that there is none
    // to claim is the layout opened here, so it is not built twice.
    if (!content_load.TakeOver())
        OpenFile(kLayout);
    content_loaded = true;
    LoadLibrary(true);
}

void MainMenuScreen::OnInit()
{
    // Both counters restart on each entry, which gives the start hint a new chance and refreshes
    // the notification counter on the first tick.
    seconds_shown = 0.0f;
    tick_count = 0;
    GameAnalytics::LogEvent("MainMenu_Enter");
    // Everything below searches or changes the layout, so it must be complete by this point.
    EnsureContentLoaded();
    // The pruning comes before InitAll, so that objects which do not belong on this device or in
    // this mode are gone before the rest is initialised.
    ApplyPerformanceSettings(this, "GameRTT");
    RemoveOtherDeviceObjects(this, false);
    RemoveDebugObjects(this, false);
    RemoveDeveloperObjects(this, false);
    InitAll();

    // Towns are numbered from 1 and carousel items from 0: selected town 3 scrolls to item 2. The
    // listener is set before the scroll. A layout without the carousel reports 0 towns.
    if (auto* carousel = dynamic_cast<CarouselPanel*>(FindChild("IslandsCarousel"))) {
        if (!IsStoreActive())
            carousel->SetLooped(true);
        carousel->SetListener(this);
        carousel->ScrollToItem(ProfileManager::GetTownSelected() - 1, false);
        ProfileManager::SetTownCount(carousel->GetItemCount());
    } else {
        ProfileManager::SetTownCount(0);
    }
    WindowProfiles::UpdateProfileButton(this);
    WindowNotifications::UpdateCounter(this);
    // Looked up after the pruning, so it cannot point at a removed object. It stays null when the
    // layout has no such layer, and the effects are then skipped.
    effect_layer = dynamic_cast<GfxLayer*>(FindChild("GfxLayer"));
    Opal::ResumeMusic("MENU");

    RateMe* rate = RateMe::GetInstance();
    // Installed before the event is posted, so that a prompt the event brings up has somewhere to
    // show. The callback holds this screen's pointer, and OnCleanup must take it back.
    rate->SetPromptCallback([this] { WindowRateMe::ShowIfDue(this); });
    rate->PostEvent("GameStart");

    // A player without hearts gets the heart panel's click on entry, as if they had pressed it.
    if (!ProfileManager::HasHearts())
        if (auto* hearts = dynamic_cast<PanelBase*>(FindChild("PanelHearts")))
            hearts->OnClick();
    (void)PlayMutatorList(this, "ScreenEnter", false, false);
}

void MainMenuScreen::OnCleanup()
{
    // An empty callback replaces the one from OnInit, so the controller no longer calls into a
    // screen that has been left.
    if (RateMe* rate = RateMe::GetInstance())
        rate->SetPromptCallback({});
    // The layer belongs to the layout deleted on the next line, so the pointer is dropped first.
    effect_layer = nullptr;
    RemoveAllChildren(true);
    ResetLibrary();
    // Without this the next entry would take the deleted layout for a loaded one and show an empty
    // screen.
    content_loaded = false;
    // The next visit prepares (loads) again.
    prepareState = Opal::kScreenIdle;
    // The cast drops the fraction: 12.9 seconds are logged as 12.
    Opal::LogPrintf("GAME: MainMenu left after %d s", static_cast<int>(seconds_shown));
    GameAnalytics::LogEvent("MainMenu_Leave", "time", KString::fromInt(static_cast<int>(seconds_shown)));
}

void MainMenuScreen::OnUpdate(float dt)
{
    ScreenWidgetStretch::OnUpdate(dt);
    seconds_shown += dt;
}

void MainMenuScreen::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the main menu runs on the update thread only");
    ScreenWidgetStretch::Tick();
    // Messages may arrive while the menu shows (gifts, lives).
    if (tick_count % kCounterTicks == 0)
        WindowNotifications::UpdateCounter(this);
    // The test is for one exact tick, not for any later one, so a hint not shown on that tick
    // waits for the next entry.
    if (tick_count != kStartHintTick || Hints::WasShown(kStartHintId))
        return;
    Opal::LogPrintf("GAME: MainMenu: the start hint");
    Hints::Show(this, kStartHint, kStartHintId,
                [](const KString&) { Opal::LogPrintf("GAME: MainMenu: the start hint is put away"); });
}

// ---- buttons

void MainMenuScreen::OnButtonClickedByName(const KString& name)
{
    // While the screen is changing, all buttons are ignored, the debug ones included. The Return
    // key is covered too, because KeyDown comes through here.
    if (IsInTransition())
        return;
    if (Is(name, "Play")) {
        Play();
    } else if (Is(name, "Exit")) {
        if (Opal::OpalAppBase* app = Opal::GetApp())
            app->Shutdown();
    } else if (Is(name, "Options")) {
        OpenWindow("WindowOptions", this, {.window = new WindowOptions(this, nullptr)});
    } else if (Is(name, "Profiles")) {
        OpenWindow("WindowProfiles", this, {.window = new WindowProfiles(this, nullptr)});
    } else if (Is(name, "Notifications")) {
        // The counter is refreshed on closing because the player may have dealt with messages in
        // the window.
        OpenWindow("WindowNotifications", this,
                   {.onClosed = [this](const KString&) { WindowNotifications::UpdateCounter(this); }});
    } else if (Is(name, "Editor")) {
        // Leaving the editor rewrites the player's stored game: it is a
        // developer's tool only.
        if (IsDeveloperMode())
            ReplaceWithScreen("Editor");
        else
            Opal::LogPrintf("WARNING: GAME: MainMenu: the editor opens only in developer mode");
    }
    // Runs after the chain above whichever branch was taken. The two sets of names do not overlap,
    // so one click is not handled twice.
    if (IsCheatKeysEnabled())
        OnDebugButton(name);
}

void MainMenuScreen::OnDebugButton(const KString& name)
{
    if (Is(name, "WindowTest")) {
        OpenWindow("WindowDialogTest", this, {.window = new WindowDialogTest(this, nullptr)});
    } else if (Is(name, "WindowRate")) {
        // Counted before the choice: the first click gives 1, which is odd, and opens
        // WindowRateMe; the second gives 2 and opens WindowRateMe2.
        ++g_rateDialogCounter;
        OpenWindow(g_rateDialogCounter % 2 == 1 ? "WindowRateMe" : "WindowRateMe2", this,
                   {.window = new WindowRateMe(this, nullptr)});
    } else if (Is(name, "WindowFacebook")) {
        OpenWindow("WindowFacebookFriends", this, {.window = new WindowFacebook(this, nullptr)});
    } else if (Is(name, "WindowFriends")) {
        OpenWindow("WindowSendLife", this, {.window = new WindowFriendList(this, nullptr)});
    } else if (Is(name, "WindowSale")) {
        // The pointer is kept in a local because the fill step needs the sale window's own type to
        // set the sale type before it shows.
        auto* sale = new WindowSale(this, nullptr);
        OpenWindow("WindowSale", this, {.window = sale, .fill = [sale](Opal::Dialog&) {
                                            sale->SetSaleType(1);
                                            return true;
                                        }});
    } else if (Is(name, "StoreTest")) {
        // Its dialog comes from its own layout file.
        OpenWindow("WindowStoreTest", this, {.window = new WindowStoreTest(this)});
    } else if (Is(name, "Video")) {
        GotoScreen("Video");
    }
}

void MainMenuScreen::ReplaceWithScreen(const char* name)
{
    if (!ReplaceWith(name))
        Opal::LogPrintf("WARNING: GAME: MainMenu: no screen '%s' to go to", name);
}

void MainMenuScreen::ReplaceWithLevelScreen()
{
    // The manager is tested first because the second half dereferences it. Either failure ends in
    // the same log line, and the menu stays.
    if (GetManager() == nullptr || !ReplaceWithLevel(*GetManager(), LevelToPlay()))
        Opal::LogPrintf("WARNING: GAME: MainMenu: no screen '%s' to go to", LevelScreen::kName);
}

// ---- Play

PlayFacts MainMenuScreen::CurrentPlayFacts()
{
    PlayFacts facts;
    facts.developer_mode = IsDeveloperMode();
    facts.has_hearts = ProfileManager::HasHearts();
    // The lookup includes the editor folder, whereas StepLevel searches with an empty folder name.
    facts.level_exists = LevelFile::Exists(ProfileManager::GetGameLevel(), GetEditorFolder().c_str());
    facts.store_active = IsStoreActive();
    return facts;
}

void MainMenuScreen::Play()
{
    // The facts are gathered anew on each press, since hearts, level and store state can change
    // while the menu shows.
    const PlayOutcome outcome = DecidePlay(CurrentPlayFacts());
    // Indexed by the numeric value of PlayOutcome, so the order must match the enum's and a new
    // outcome needs a text here.
    static const char* const kOutcomes[] = {"the hearts store", "level play", "no further levels",
                                            "the game completed"};
    Opal::LogPrintf("GAME: MainMenu: Play at level %d leads to %s", ProfileManager::GetGameLevel(),
                    kOutcomes[static_cast<int>(outcome)]);
    switch (outcome) {
    case PlayOutcome::BuyHearts: OpenWindow("WindowHeartsBuy", this); break;
    case PlayOutcome::StartLevel: ReplaceWithLevelScreen(); break;
    case PlayOutcome::NoLevelsYet: OpenWindow("WindowHintNoLevels", this); break;
    case PlayOutcome::GameCompleted: OfferReplay(); break;
    }
    // Whatever Play led to, the player has found it: the start hint is not
    // offered again.
    Hints::SetShown(kStartHintId, true);
}

void MainMenuScreen::OfferReplay()
{
    // The reset needs two answers: Replay in the first window and the confirmation in the second.
    // The condition runs the reset only after the confirming answer, and if the reset fails, the
    // hints and the screen stay as they are. The lambda is copied into the window's callback
    // because this function has returned by the time the player answers.
    const auto confirmed = [this](const KString& answer) {
        if (Is(answer, "ResetGameConfirmed") && ResetGameKeepingCopy()) {
            Hints::Reset();
            ReplaceWithLevelScreen();
        }
    };
    OpenWindow("WindowHintGameCompleted", this, {.onClosed = [this, confirmed](const KString& result) {
                   if (Is(result, "Replay"))
                       OpenWindow("WindowResetGame", this, {.onClose = confirmed});
               }});
}

// ---- keys

void MainMenuScreen::KeyDown(int keyCode)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the main menu runs on the update thread only");
    ScreenWidgetStretch::KeyDown(keyCode);
    // The letter codes are counted from K_VK_A, so H is K_VK_A + 7, L is + 11 and D is + 3.
    if (IsCheatKeysEnabled()) {
        if (keyCode == K_VK_A + ('H' - 'A'))
            Hints::Reset();
        else if (keyCode == K_VK_A + ('L' - 'A'))
            ProfileManager::LoseHeart();
        else if (keyCode == K_VK_A + ('D' - 'A'))
            ReplaceWithScreen("Debug");
    }
    // Level stepping and Return work with either switch on; the letters above need the cheat keys.
    if (!IsDeveloperMode() && !IsCheatKeysEnabled())
        return;
    if (keyCode == K_VK_LEFT || keyCode == K_VK_RIGHT)
        StepLevel(keyCode);
    else if (keyCode == K_VK_RETURN)
        OnButtonClickedByName("Play");
}

void MainMenuScreen::StepLevel(int keyCode)
{
    const int step = keyCode == K_VK_LEFT ? -1 : 1;
    // Developer mode steps the EditorLevel setting and leaves the profile alone; otherwise the
    // player's own level moves. In both cases the new number is stored only if its level file
    // exists: from level 5, Right stores 6 only when level 6 is there.
    if (IsDeveloperMode()) {
        Opal::Properties* settings = Settings();
        if (settings == nullptr)
            return;
        const int level = settings->GetIntegerOr("EditorLevel", 1) + step;
        if (!LevelFile::Exists(level, ""))
            return;
        settings->SetInteger("EditorLevel", level);
    } else {
        const int level = ProfileManager::GetGameLevel() + step;
        if (!LevelFile::Exists(level, ""))
            return;
        ProfileManager::SetGameLevel(level);
        // Fails, continues and seconds were counted for the level just left, so they start again
        // from 0.
        ProfileManager::SetGameLevelFails(0);
        ProfileManager::SetGameLevelContinues(0);
        ProfileManager::SetGameLevelSeconds(0);
    }
    // Reached only after a change, because each refusal above returns first.
    RefreshPlayLevel();
}

void MainMenuScreen::RefreshPlayLevel()
{
    // The start button writes the level it starts at its Init.
    if (OpalAnimation::DisplayObject* play = FindChild("Play"))
        play->Init();
}

// ---- the island carousel

void MainMenuScreen::OnItemClicked(CarouselPanel*, CarouselItem* item)
{
    // Item 0 is island 1, the numbering the profile uses.
    const int island = item->GetIndex() + 1;
    // A locked island returns before the selection is stored, so clicking it does not select its
    // town.
    if (ProfileManager::IsTownLocked(island)) {
        OpenWindow("WindowIslandClosed", this);
        return;
    }
    ProfileManager::SetTownSelected(island);
    // The lines below still use the item and the effect layer, so this call must leave the layout
    // alive.
    ReplaceWithScreen("Town");
    (void)item->AddMutatorListByName("IslandItem_Open", GetScreenLibrary(), false);
    float x = 0.0f;
    float y = 0.0f;
    ItemMiddle(item, x, y);
    if (effect_layer != nullptr)
        (void)effect_layer->AddPyroToLayer("GfxWaves", "wave_distortion4", x, y);
    Opal::PlaySound("UI_PLANET_OPEN", 0.1f);
}

void MainMenuScreen::OnItemPressed(CarouselPanel*, CarouselItem* item)
{
    // A side island and the centred one have different sounds; in any other state the press is
    // silent.
    if (item->GetState() == kCarouselShown)
        Opal::PlaySound("UI_PLANET_CLICK", 0.1f);
    else if (item->GetState() == kCarouselCentered)
        Opal::PlaySound("UI_PLANET_CLICK2", 0.1f);
}

void MainMenuScreen::OnItemCentered(CarouselPanel*, CarouselItem* item)
{
    // Stored as soon as an island is centred, so coming back to the menu scrolls to it even if its
    // town was not entered.
    ProfileManager::SetTownSelected(item->GetIndex() + 1);
}

void MainMenuScreen::OnScrollStopped(CarouselPanel* panel)
{
    auto* island = dynamic_cast<IslandItem*>(panel->GetCenterItem());
    // With no centre item, or one that is not an island, there is no place for the effects, and
    // the sound and the lock flash are skipped too.
    if (island == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    ItemMiddle(island, x, y);
    if (effect_layer != nullptr) {
        (void)effect_layer->AddPyroToLayer("GfxWaves", "island_distortion", x, y);
        (void)effect_layer->AddPyro("island_clicked2", x, y);
    }
    Opal::PlaySound("UI_PLANET_SELECTED", 0.1f);
    // The panel is found by its type, not its name, and the menu works without it.
    if (auto* panelIsland = dynamic_cast<PanelIsland*>(FindChildOfType("PanelIsland")))
        panelIsland->FlashLock();
}

void MainMenuScreen::OnScrollStarted(CarouselPanel*)
{
    Opal::PlaySound("UI_PLANET_MOVING", 0.1f);
}
