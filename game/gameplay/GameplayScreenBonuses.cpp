// The gameplay screen's bonuses and board events: the bonus panel's drags
// onto the board, buying bonuses with coins (from the panel or through the
// advice after repeated failures), flights into the panel, combo labels and
// the board's sounds.

#include <cmath>
#include <string>

#include "engine/math/Random.h"
#include "engine/system/KLog.h"
#include "game/bonusbutton/BonusButton.h"
#include "game/bonuses/BonusNames.h"
#include "game/effects/GfxLayer.h"
#include "game/gameplay/BonusPanelButtons.h"
#include "game/gameplay/BonusPanelHints.h"
#include "game/prices/GameplayPrices.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchView.h"
#include "game/storewindows/WindowBonusOffers.h"
#include "game/storewindows/WindowNotEnough.h"
#include "game/windows/WindowMakers.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/StringCompare.h"
#include "game/effects/GfxUtility.h"
#include "game/windows/Hints.h"
#include "game/windows/OpenWindow.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/storestatus/StoreStatus.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/library/store/Library.h"

namespace {

// Bonuses reach the player here by drag, by purchase or as a gift, all working on the counts and
// coins in the profile. A drag lives in m_draggedBonus: BeginDrag sets it, preview and drop do
// nothing while it is 0, and EndDrag clears it. A purchase is split over two window callbacks: the
// closing one starts three flights that carry an amount of 0, and the closed one adds the three
// bonuses and takes the coins. The panel's purchase windows stop the board, so their ways out lead
// to ResumeBoard, while the advice windows leave the board as it is. Board events feed the combo
// manager, whose callbacks bring the praise labels.
constexpr int kBonusesPerPurchase = 3;

// The praise labels and the list that shows them, made at start-up: a praise
// comes with a combo, in the middle of play, and these names are longer than
// a string holds without the heap.
const KString kComboLabels[] = {"gfx_label_master", "gfx_label_fantastic"};
// OnComboEnd picks from this list with a literal Rand(4), so the list and that number must change
// together; the same holds for the two names above and the choice in OnCombo.
const KString kComboEndLabels[] = {"gfx_label_spectacular", "gfx_label_terrific", "gfx_label_boom",
                                   "gfx_label_fantastic"};
// ReadyPraise and ShowPraise must pass this same list name with the label, so that the copies made
// ready are the ones asked for in play.
const KString kShowLabel = "GfxShowLabel";

bool Is(const KString& result, const char* name)
{
    return Opal::StringCompare(result, name) == 0;
}

std::string Name(const KString& name)
{
    return std::string(name.c_str());
}

}  // namespace

// ---- dragging

void GameplayScreen::BeginDrag(const KString& name)
{
    // An id of 0 stands for no bonus: the drag then shows no preview and DropAt refuses it.
    m_draggedBonus = BonusIdFromName(name.c_str());
    // The board's input is hidden for the drag, but the board is not stopped: bricks go on
    // landing, which is why OnBrickLanded has to renew the preview.
    PauseBoard(m_draggedBonus != 0 || m_outcome.IsPaused(), false);
    Sound("GAME_BONUS_TAKE");
    Play("BackgroundDarkOn");
}

void GameplayScreen::DragOver(const KString&, int x, int y)
{
    GameMatch* match = GetMatch();
    if (match == nullptr || m_draggedBonus == 0 || m_outcome.IsPaused())
        return;
    // The call with bonus 0 and false takes down the preview of the previous point before the new
    // one is put up; EndDrag ends the drag with the same call.
    static_cast<void>(match->PreviewBonusAtPoint(0.0f, 0.0f, 0, false));
    static_cast<void>(match->PreviewBonusAtPoint(float(x), float(y), m_draggedBonus, true));
}

// Returns whether the match took the bonus at that point. The conditions are those of DragOver, so
// a drop is refused at a moment when no preview would be drawn, for example once the level's
// outcome has paused the board.
bool GameplayScreen::DropAt(const KString&, int x, int y)
{
    GameMatch* match = GetMatch();
    if (match == nullptr || m_draggedBonus == 0 || m_outcome.IsPaused())
        return false;
    return match->ApplyBonusAtPoint(float(x), float(y), m_draggedBonus);
}

// Undoes what BeginDrag set up. The preview goes even if the outcome has paused the board
// meanwhile, since only the match is tested here and not the pause.
void GameplayScreen::EndDrag(const KString&)
{
    if (GameMatch* match = GetMatch())
        static_cast<void>(match->PreviewBonusAtPoint(0.0f, 0.0f, 0, false));
    m_draggedBonus = 0;
    // Input comes back only if the level's outcome is not holding the board; passing a plain false
    // would release a board that the end of the level had paused.
    PauseBoard(m_outcome.IsPaused(), false);
    if (m_panel)
        m_panel->StoreCounts();
    Play("BackgroundDarkOff");
}

// A bonus put back ends its drag in the same way as any other, so EndDrag does the restoring and
// only the sound is added.
void GameplayScreen::PutBack(const KString& name)
{
    EndDrag(name);
    Sound("GAME_BONUS_PUT");
}

void GameplayScreen::OnBrickLanded()
{
    // A preview follows the bricks that land under it.
    if (m_draggedBonus != 0)
        if (Opal::WidgetManager* manager = GetWidgetManager())
            DragOver(KString(), manager->GetLastMouseX(), manager->GetLastMouseY());
    if (m_view != nullptr && m_view->IsVisibleInTree())
        Sound("BOARD_BRICK_LANDED", 0.08f);
}

// ---- buying

void GameplayScreen::OnNoBonusLeft(const KString& name)
{
    // Unlike a drag, the purchase stops the board itself. The stop lasts through the whole chain
    // of windows, so a new way out of it must call ResumeBoard or the board stays still.
    PauseBoard(m_outcome.IsPaused(), true);
    WindowBase* window = MakeWindow("WindowStoreBonus", this);
    // If the maker returns another kind of window, the cast gives null and the fill step reports
    // success without setting a bonus.
    auto* offer = dynamic_cast<WindowStoreBonus*>(window);
    const WindowController* shown =
        OpenWindow("WindowStoreBonus", this,
                   {.window = window,
                    .fill = [offer, name](Opal::Dialog&) { return offer == nullptr || offer->SetBonus(name, true); },
                    .onClose = [this, name](const KString& result) { OnBonusStoreClosing(name, result); },
                    .onClosed = [this, name](const KString& result) { OnBonusStoreClosed(name, result); }});
    // Without a window there is no close callback to release the board, so it is released here.
    if (shown == nullptr) {
        ResumeBoard();
        return;
    }
    GameAnalytics::LogEvent("BonusBuy_Open", name);
}

// Shared by the bonus store and the advice window. The coin test is the one the closed callbacks
// use, so the flights start only for a purchase that can be paid. Each flight carries 0, because
// the closed callback adds the bonuses in one step; a real amount here would count them twice.
void GameplayScreen::OnBonusStoreClosing(const KString& name, const KString& result)
{
    if (Is(result, "Buy") && ProfileManager::GetCoins() >= GetBonusPrice(Name(name)))
        for (int i = 0; i < kBonusesPerPurchase; ++i)
            GiveBonusWithFly(name, 0);
}

// Settles the purchase in one of three ways: not bought, paid, or short of coins. With a price of
// 1000 and 1200 coins, three bonuses are added and 200 coins stay; exactly 1000 coins also pay and
// leave 0. With 999 the player is led to the coin store if the store is active, else to the note
// about missing coins.
void GameplayScreen::OnBonusStoreClosed(const KString& name, const KString& result)
{
    const std::string bonus = Name(name);
    const int price = GetBonusPrice(bonus);
    if (!Is(result, "Buy")) {
        ResumeBoard();
        GameAnalytics::LogEvent("BonusBuy_Close", name);
        return;
    }
    const int coins = ProfileManager::GetCoins();
    if (coins >= price) {
        ProfileManager::AddBonusCount(bonus, kBonusesPerPurchase);
        ProfileManager::SetCoins(coins - price);
        GameAnalytics::LogBonusPurchased(bonus);
        // The refresh follows the new count in the profile, so that the panel can show it.
        if (m_panel)
            m_panel->Refresh();
        ResumeBoard();
        GameAnalytics::LogEvent("BonusBuy_Close", name);
        return;
    }
    if (IsStoreActive()) {
        const WindowController* shown = OpenWindow("WindowStoreCoins", this,
                                                   {.onClose =
                                                        [this](const KString& r) {
                                                            if (!Is(r, "Close"))
                                                                ShowCoinsBought();
                                                        },
                                                    .onClosed =
                                                        [this, name](const KString& r) {
                                                            // Any result but "Close" goes back to the bonus
                                                            // store for the same bonus, so that the purchase can
                                                            // be finished with the new coins. The board stays
                                                            // stopped in between, and only "Close" resumes it.
                                                            if (Is(r, "Close"))
                                                                ResumeBoard();
                                                            else
                                                                OnNoBonusLeft(name);
                                                        }});
        if (shown == nullptr)
            ResumeBoard();
        GameAnalytics::LogEvent("BonusBuy_NoFunds", name);
        return;
    }
    if (!OpenNoCoins(price, [this](const KString&) { ResumeBoard(); }))
        ResumeBoard();
}

// Returns whether the window opened. On false the caller has to do itself what it would have done
// in onClosed, as OnBonusStoreClosed does with ResumeBoard.
bool GameplayScreen::OpenNoCoins(int needed, std::function<void(const KString&)> onClosed)
{
    auto* window = new WindowNoCoins(this, nullptr);
    return OpenWindow("WindowNoCoins", this,
                      {.window = window,
                       .fill =
                           [window, needed](Opal::Dialog&) {
                               window->SetCoinsNeeded(needed);
                               return true;
                           },
                       .onClosed = std::move(onClosed)}) != nullptr;
}

void GameplayScreen::OnBonusLocked(const KString&)
{
    PauseBoard(m_outcome.IsPaused(), true);
    if (OpenWindow("WindowBonusLocked", this, {.onClosed = [this](const KString&) { ResumeBoard(); }}) == nullptr)
        ResumeBoard();
}

// The amount is added when the flight arrives, not at the call, so until then the profile holds
// the old count. An amount of 0 makes the flight mere show: the arrival still refreshes the panel
// and plays the sound.
void GameplayScreen::GiveBonusWithFly(const KString& name, int amount)
{
    const std::string bonus = Name(name);
    // The name is captured as a string of its own, since the arrival can run long after the
    // caller's reference has gone.
    auto arrival = [this, bonus, amount] {
        ProfileManager::AddBonusCount(bonus, amount);
        if (m_panel)
            m_panel->Refresh();
        Sound("GAME_BONUS_BOUGHT");
    };
    // The panel's buttons are found by the bonus name itself, so a button named otherwise in the
    // layout gets no flight.
    OpalAnimation::DisplayObject* button = FindChild("BonusPanel/" + bonus);
    Opal::Library* library = GetScreenLibrary();
    GfxPtr flight;
    GfxFlight f;
    if (button != nullptr && m_effects != nullptr && library != nullptr) {
        f.image = GetBonusImageByName(bonus.c_str(), *library);
        f.from = Opal::Vector2(GetWidth() * 0.5f, GetHeight() * 0.5f);
        f.target = button;
        f.to = button->GetPosition(true);
        // The flight aims 10 units above the middle of the button: for one 80 wide and 100 high
        // the offset is (40, 40).
        f.targetOffset = Opal::Vector2(button->GetWidth() * 0.5f, button->GetHeight() * 0.5f - 10.0f);
        f.startScale = 0.8f;
        f.endScale = 0.4f;
        f.onArrival = arrival;
        flight = m_effects->GetFactory().FlyBonusBrick(f);
    }
    // When there is no button, effect layer, library or flight, the arrival runs at once, so the
    // bonus is given even if nothing can be drawn.
    if (flight)
        m_effects->AddGfx(std::move(flight));
    else
        arrival();
}

// Only the show of a coin purchase: no coin is added here. The sound plays even when the flights
// cannot be made.
void GameplayScreen::ShowCoinsBought()
{
    Opal::Library* library = GetScreenLibrary();
    if (m_effects != nullptr && library != nullptr) {
        const Opal::Vector2 centre(GetWidth() * 0.5f, GetHeight() * 0.5f);
        // Ten coins leave the centre 36 degrees apart for points on an ellipse: coin 0 ends 350
        // below or above the centre along y, and coin 5 at about the same distance on the opposite
        // side.
        for (int i = 0; i < 10; ++i) {
            // 3.1415 as the layout was tuned with it.
            const float a = float(i) / 10.0f * 3.1415f * 2.0f;
            GfxFlight f;
            f.image = library->GetImage("UI_LABEL_COIN");
            f.from = centre;
            f.to = Opal::Vector2(centre.x + 400.0f * std::sin(a), centre.y + 350.0f * std::cos(a));
            f.startScale = 1.0f;
            f.endScale = 0.6f;
            m_effects->AddGfx(m_effects->GetFactory().FlyCoin(f));
        }
    }
    Sound("UI_COINS_START");
}

// ---- hints and advice

void GameplayScreen::ShowBonusPanelHints()
{
    // The panel's first-time hints open through the hint windows; without
    // one to show, the advice after repeated failures is offered.
    GameMatch* match = GetMatch();
    // Nothing is explained or offered once the level is complete, its limit is reached or input is
    // locked; OfferBonusAdvice repeats the test because it can also be called directly.
    if (match == nullptr || match->IsLevelComplete(false, false) || match->IsLimitReached() || match->IsInputLocked())
        return;
    BonusPanelFacts facts;
    facts.level = m_level;
    facts.coins = ProfileManager::GetCoins();
    facts.store_active = IsStoreActive();
    const char* const bonuses[] = {BonusName::Hammer, BonusName::Bomb1, BonusName::Bomb2, BonusName::Bomb3};
    // Counts and prices share one index, in the order hammer, bomb 1, bomb 2, bomb 3.
    for (int i = 0; i < 4; ++i) {
        facts.counts[i] = ProfileManager::GetBonusCount(bonuses[i]);
        facts.prices[i] = GetBonusPrice(bonuses[i]);
    }
    facts.was_shown = [](int id) { return Hints::WasShown(id); };
    // A chosen hint ends the call, so a hint and the advice do not come from the same call.
    if (const BonusPanelHint* hint = ChooseBonusPanelHint(facts)) {
        KLog::print("GAME: level %d: the bonus panel's hint %d", m_level, hint->id);
        ShowHint(hint->dialog, hint->id, nullptr);
        return;
    }
    OfferBonusAdvice();
}

// Prefers a bomb the player owns, then one the coins can pay for, then the hammer if owned, and
// last, with the store active, a bomb the player would need coins for. In each group of tests a
// later line overwrites an earlier one, so the order of the lines is the order of preference.
KString GameplayScreen::ChooseBonusAdvice(int f, int coins, bool storeActive, bool& buy)
{
    buy = false;
    // Advice comes at every fourth failure: 4, 8, 12 and so on, and not at 0.
    if (f < 1 || f % 4 != 0)
        return {};
    const int h = ProfileManager::GetBonusCount(BonusName::Hammer);
    const int b1 = ProfileManager::GetBonusCount(BonusName::Bomb1);
    const int b2 = ProfileManager::GetBonusCount(BonusName::Bomb2);
    const int b3 = ProfileManager::GetBonusCount(BonusName::Bomb3);
    KString name;
    if (h > 0)
        name = BonusName::Hammer;
    if (b1 > 0)
        name = BonusName::Bomb1;
    if (b2 > 0)
        name = BonusName::Bomb2;
    if (b3 > 0)
        name = BonusName::Bomb3;
    // An owned bomb is offered for use, with buy still false. With two hammers, one bomb 1 and no
    // others, the answer is bomb 1.
    if (!name.empty() && name != KString(BonusName::Hammer))
        return name;
    // No bomb is owned from here on. An affordable one replaces the hammer, and the highest number
    // wins: if all three cost 1000, a player with 1000 coins is offered bomb 3.
    if (b1 == 0 && coins >= GetBonusPrice(BonusName::Bomb1))
        name = BonusName::Bomb1;
    if (b2 == 0 && coins >= GetBonusPrice(BonusName::Bomb2))
        name = BonusName::Bomb2;
    if (b3 == 0 && coins >= GetBonusPrice(BonusName::Bomb3))
        name = BonusName::Bomb3;
    // Reached with neither a hammer nor the coins for a bomb. The offers alternate: at 4 failures
    // 4 / 4 is odd and gives bomb 2, at 8 it is even and gives bomb 3.
    if (name.empty() && storeActive) {
        if ((f / 4) % 2 == 0 && b3 >= 0)
            name = BonusName::Bomb3;
        else if (b2 >= 0)
            name = BonusName::Bomb2;
    }
    // Owned bombs have returned above, so a bomb here is one to buy, while the hammer is one the
    // player has.
    buy = !name.empty() && name != KString(BonusName::Hammer);
    return name;
}

void GameplayScreen::OfferBonusAdvice()
{
    GameMatch* match = GetMatch();
    if (IsHintShowing() || match == nullptr || match->IsLevelComplete(false, false) || match->IsLimitReached() ||
        match->IsInputLocked())
        return;
    bool buy = false;
    const KString name =
        ChooseBonusAdvice(ProfileManager::GetGameLevelFails(), ProfileManager::GetCoins(), IsStoreActive(), buy);
    OpenBonusAdvice(name, buy);
}

// An empty name means no advice, so callers can pass on the choice untested. The board is not
// paused here, and for that reason the callbacks do not resume it.
void GameplayScreen::OpenBonusAdvice(const KString& name, bool buy)
{
    if (name.empty())
        return;
    WindowBase* window = MakeWindow("WindowBonusAdvice", this);
    auto* advice = dynamic_cast<WindowBonusAdvice*>(window);
    const WindowController* shown = OpenWindow(
        "WindowBonusAdvice", this,
        {.window = window,
         .fill = [advice, name, buy](Opal::Dialog&) { return advice == nullptr || advice->SetBonus(name, buy); },
         .onClose = [this, name](const KString& result) { OnBonusStoreClosing(name, result); },
         .onClosed = [this, name, buy](const KString& result) { OnAdviceClosed(name, buy, result); }});
    if (shown != nullptr && buy)
        GameAnalytics::LogEvent("BonusBuyAdvice_Open", name);
}

// Settles the advice as OnBonusStoreClosed settles the store, with its own event names and without
// touching the board's pause.
void GameplayScreen::OnAdviceClosed(const KString& name, bool buy, const KString& result)
{
    if (!Is(result, "Buy")) {
        GameAnalytics::LogEvent("BonusBuyAdvice_Close", name);
        return;
    }
    const std::string bonus = Name(name);
    const int price = GetBonusPrice(bonus);
    const int coins = ProfileManager::GetCoins();
    if (coins >= price) {
        ProfileManager::AddBonusCount(bonus, kBonusesPerPurchase);
        ProfileManager::SetCoins(coins - price);
        GameAnalytics::LogBonusPurchased(bonus);
        if (m_panel)
            m_panel->Refresh();
        GameAnalytics::LogEvent("BonusBuyAdvice_Close", name);
        return;
    }
    if (IsStoreActive()) {
        OpenWindow("WindowStoreCoins", this,
                   {.onClose =
                        [this](const KString& r) {
                            if (!Is(r, "Close"))
                                ShowCoinsBought();
                        },
                    .onClosed =
                        [this, name, buy](const KString& r) {
                            // After any result but "Close" the same advice opens again with the
                            // same buy flag, so the player can now pay for it.
                            if (!Is(r, "Close"))
                                OpenBonusAdvice(name, buy);
                        }});
        GameAnalytics::LogEvent("BonusBuyAdvice_NoFunds", name);
        return;
    }
    static_cast<void>(OpenNoCoins(price, [](const KString&) {}));
}

// ---- board events and combos

void GameplayScreen::OnSwapMatched(int column, int row, int32_t, int)
{
    // The first argument is the combo's id, which comes back in OnCombo and OnComboEnd: 0 for
    // matched swaps, 1 for matches, 2 for wrong swaps, 3 for fired bonuses. The tests there rely
    // on these numbers.
    m_combos->Register(0, column, row);
}

void GameplayScreen::OnMatch(int column, int row, int32_t, int)
{
    m_combos->Register(1, column, row);
}

void GameplayScreen::OnWrongSwap(int column, int row)
{
    m_combos->Register(2, column, row);
    Sound("BOARD_SWAP_ITEM_WRONG");
}

void GameplayScreen::OnBonusFired(int column, int row, int)
{
    m_combos->Register(3, column, row);
}

void GameplayScreen::OnCellSelected(int, int)
{
    Sound("BOARD_SWAP_ITEM_SELECT");
}

void GameplayScreen::OnMatchCollapsed(int, int, int32_t, int size, bool bySwap)
{
    // A player's own first bombs are explained once.
    GameMatch* match = GetMatch();
    if (!bySwap || match == nullptr || match->IsInputLocked() || match->IsLevelComplete(false, false) ||
        match->IsLimitReached() || size < 4)
        return;
    // Hint 7 covers the bombs as a whole. A first match of 4 shows hint 5 and a first match of 5
    // shows hint 6; a match of 6 or more goes straight to hint 7. A second match of 4 shows hint 7
    // only if both 5 and 6 have been shown, and otherwise nothing.
    const bool allBombs = !Hints::WasShown(7);
    if (size == 4 && !Hints::WasShown(5))
        ShowHint("WindowHintBomb1", 5);
    else if (size == 5 && !Hints::WasShown(6))
        ShowHint("WindowHintBomb2", 6);
    else if (size >= 6 ? allBombs : (allBombs && Hints::WasShown(5) && Hints::WasShown(6)))
        ShowHint("WindowHintBombs", 7);
}

void GameplayScreen::OnCombo(int id, int count, int column, int row, int required)
{
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    // A combo of wrong swaps chains a random brick instead of earning praise, and does so even
    // while input is locked.
    if (id == 2) {
        static_cast<void>(match->ChainRandomBrick());
        return;
    }
    // Testing for equality gives the praise at the moment the count reaches the requirement;
    // higher counts of the same combo bring no more.
    if (id == 1 && count == required && !match->IsInputLocked())
        ShowPraise(kComboLabels[Opal::Rand(2) == 0 ? 0 : 1], column, row);
}

// Fired bonuses are praised when their combo ends, whatever its count, unless input is locked by
// then.
void GameplayScreen::OnComboEnd(int id, int, int column, int row)
{
    GameMatch* match = GetMatch();
    if (id == 3 && match != nullptr && !match->IsInputLocked())
        ShowPraise(kComboEndLabels[Opal::Rand(4)], column, row);
}

void GameplayScreen::ReadyPraise()
{
    if (m_effects == nullptr)
        return;
    for (const KString& label : kComboLabels)
        static_cast<void>(GfxObject::Ready(m_effects->GetClonePool(), label, kShowLabel));
    for (const KString& label : kComboEndLabels)
        static_cast<void>(GfxObject::Ready(m_effects->GetClonePool(), label, kShowLabel));
}

// Shows the label at the cell where the combo was reported. If the effect layer, the board view or
// the library is absent, the praise is dropped without harm to play.
void GameplayScreen::ShowPraise(const KString& label, int column, int row)
{
    Opal::Library* library = GetScreenLibrary();
    if (m_effects == nullptr || m_view == nullptr || library == nullptr)
        return;
    const Opal::Vector2 at = m_view->GetCellPosition(column, row);
    m_effects->AddGfx(m_effects->GetFactory().Object(*library, label, kShowLabel, at));
}
