/*
 * Fills the dialogs of the start, failed and completed level windows, and flies the won star and
 * coins into their counters. Both Setup paths reduce a match to a LevelWindowData, then write
 * caption, tint, targets and the continue offer into parts looked up in the dialog, skipping a
 * part that is absent. The completed window works in stages: SetCoins stores the win, OnShow winds
 * the counters back by it, and OnHide launches flights whose arrivals set the counters to the
 * profile's totals. So SetCoins has to come before Show, and the profile must already hold the
 * reward.
 */
#include "game/windows/LevelWindows.h"

#include "engine/system/StringUtils.h"
#include "game/controls/LabelBuy.h"
#include "game/controls/LabelCounter.h"
#include "services/storestatus/StoreStatus.h"
#include "game/effects/GfxLayer.h"
#include "game/prices/GameplayPrices.h"
#include "game/level/LevelInfo.h"
#include "game/match/GameMatch.h"
#include "game/match/LevelTargets.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/sound/GameSound.h"

namespace {

using OpalAnimation::DisplayObject;

// A null root gives a null child, so lookups can be chained: Child(offer, "iconMoves") still works
// when the offer itself was not found.
DisplayObject* Child(DisplayObject* root, const char* name)
{
    return root != nullptr ? root->FindChild(name) : nullptr;
}

// Writes the flag both ways instead of only revealing, so a part left visible by an earlier fill
// is hidden again.
void ShowIf(DisplayObject* object, bool shown)
{
    if (object != nullptr)
        object->SetVisible(shown);
}

// The cast yields null for a missing object and for one that is not a Label, so both are passed
// over in silence.
void SetLabel(DisplayObject* object, const std::string& text)
{
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(object))
        label->SetText(text.c_str());
}

// Hard levels tint the two background panels.
void TintForHardness(DisplayObject* dialog, bool hard)
{
    DisplayObject* background = Child(dialog, "WindowBackground");
    DisplayObject* panel = Child(dialog, "WindowPanel");
    // Both panels or neither: tinting one alone would leave them in different colours.
    if (background == nullptr || panel == nullptr)
        return;
    for (DisplayObject* o : {background, panel}) {
        // Red stays untouched while green and blue drop, which warms the panel. An ordinary level
        // writes 1.0 instead of doing nothing, because a dialog opened without cloning may still
        // carry the tint of an earlier hard level.
        o->SetGShade(hard ? 0.8f : 1.0f);
        o->SetBShade(hard ? 0.7f : 1.0f);
    }
}

// The one-target or the two-target layout, with icons, counts and, in the
// failed window, the check marks of reached targets.
void FillTargets(DisplayObject* dialog, const LevelTargets* targets, Opal::ImageLibrary* library, bool failed)
{
    LevelTargetView views[2];
    bool present[2] = {false, false};
    // Without targets both flags stay false, so the count is 0, both layouts are hidden and the
    // loop below writes nothing.
    if (targets != nullptr) {
        present[0] = targets->GetTarget1(&views[0]);
        present[1] = targets->GetTarget2(&views[1]);
    }
    const int count = (present[0] ? 1 : 0) + (present[1] ? 1 : 0);
    ShowIf(Child(dialog, "target1"), count == 1);
    ShowIf(Child(dialog, "target2"), count == 2);
    // For a count of 0 this picks "target2", which has no effect since no slot gets filled.
    DisplayObject* box = Child(dialog, count == 1 ? "target1" : "target2");
    int slot = 0;
    for (int i = 0; i < 2; ++i) {
        if (!present[i])
            continue;
        // Slots number the targets that exist, not their index. With only the second target
        // present, i is 1 but slot is 1 too, so it fills "image1" and "text1" of the one-target
        // layout.
        ++slot;
        const LevelTargetView& t = views[i];
        const std::string n = std::to_string(slot);
        // Reading targets here needs no null test of its own: present[i] can be true only when
        // targets was given.
        if (auto* icon = dynamic_cast<OpalAnimation::Sprite*>(Child(box, ("image" + n).c_str()));
            icon != nullptr && library != nullptr)
            icon->SetImage(targets->GetIcon(t.type, *library), true);
        DisplayObject* text = Child(box, ("text" + n).c_str());
        if (failed) {
            SetLabel(text, Opal::FormatString("^FF3030^%d^FFFFFF^/%d", t.collected, t.required));
            // Text and check mark exclude each other. Having collected 7 of 10 shows "7/10" and no
            // check; 10 of 10, or more, hides the text and shows the check.
            ShowIf(text, t.collected < t.required);
            ShowIf(Child(box, ("check" + n).c_str()), t.collected >= t.required);
        } else {
            SetLabel(text, Opal::FormatString("%d", t.required));
        }
    }
}

LevelWindowData DataOf(const GameMatch& match)
{
    return LevelWindowData{match.GetLevel(), match.GetTargets()};
}

Opal::ImageLibrary* LibraryOf(Opal::ScreenWidget* owner)
{
    return owner != nullptr ? owner->GetScreenLibrary() : nullptr;
}

Opal::SharedItem<Opal::Image> ImageOf(Opal::ScreenWidget* owner, const char* name)
{
    Opal::ImageLibrary* library = LibraryOf(owner);
    return library != nullptr ? library->GetImage(name) : Opal::SharedItem<Opal::Image>();
}

// The middle of a part of the dialog where the layer draws it.
Opal::Vector2 MiddleIn(GfxLayer& layer, DisplayObject& part)
{
    // The half size is added before the conversion, so the sum is in the coordinates GlobalToLocal
    // takes: a corner at (100, 50) with a size of 40 by 20 gives (120, 60), which is then
    // converted for the layer.
    const Opal::PointF corner = part.GetPosition(true);
    return layer.GlobalToLocal(corner + Opal::Vector2(part.GetWidth() * 0.5f, part.GetHeight() * 0.5f));
}

}  // namespace

// ---- start

WindowLevelStart::WindowLevelStart(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{}

void WindowLevelStart::Setup(const GameMatch& match)
{
    Setup(DataOf(match));
}

void WindowLevelStart::Setup(const LevelWindowData& level)
{
    Opal::Dialog* dialog = GetDialog();
    // Leaves the dialog exactly as it was loaded when there is no level to describe.
    if (dialog == nullptr || level.info == nullptr)
        return;
    const bool hard = level.info->IsHardnessFive();
    KString caption = "Level";
    if (GetOwner() != nullptr && GetOwner()->GetScreenLibrary() != nullptr) {
        // The lookup writes into its own string, so a failed or empty result cannot damage the
        // fallback caption. Level 12 then still reads "Level 12".
        KString found;
        if (GetOwner()->GetScreenLibrary()->GetString(hard ? "start_label_hardlevel" : "top_panel_label_level",
                                                      found) &&
            !found.empty())
            caption = found;
    }
    SetLabel(Child(dialog, "Caption"),
             Opal::FormatString("%s %d", caption.c_str(), level.info->GetParam(LevelParam::Number)));
    TintForHardness(dialog, hard);
    FillTargets(dialog, level.targets, LibraryOf(GetOwner()), false);
}

// ---- failed

WindowLevelFailed::WindowLevelFailed(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{}

void WindowLevelFailed::Setup(const GameMatch& match)
{
    Setup(DataOf(match));
}

void WindowLevelFailed::Setup(const LevelWindowData& level)
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr || level.info == nullptr)
        return;
    // Play type 0 is limited by moves and 1 by time. With another value both captions and both
    // offer icons are hidden.
    const int playType = level.info->GetParam(LevelParam::PlayType);
    const bool moves = playType == 0;
    const bool time = playType == 1;
    ShowIf(Child(dialog, "CaptionMove"), moves);
    ShowIf(Child(dialog, "CaptionTime"), time);
    TintForHardness(dialog, level.info->IsHardnessFive());
    FillTargets(dialog, level.targets, LibraryOf(GetOwner()), true);

    const int used = ProfileManager::GetGameLevelContinues();
    // Exactly one of the three offers shows: "bonus1" for 0 continues used and again from 3 on,
    // "bonus2" after one, "bonus3" after two. The choice of the offer below repeats this rule and
    // has to change together with it, or the number would go into a hidden part.
    ShowIf(Child(dialog, "bonus1"), used != 1 && used != 2);
    ShowIf(Child(dialog, "bonus2"), used == 1);
    ShowIf(Child(dialog, "bonus3"), used == 2);
    if (auto* price = dynamic_cast<LabelBuy*>(dialog->FindChildOfType("LabelBuy")))
        price->SetNumber(GetContinuePrice(used));
    DisplayObject* offer = Child(dialog, used == 1 ? "bonus2" : used == 2 ? "bonus3" : "bonus1");
    // The amount depends on the continues used, like the price, and is counted in moves or seconds
    // to match the icon shown next to it.
    SetLabel(Child(offer, "bonusPlusText"),
             Opal::FormatString("+%d", moves ? GetContinueMoves(used) : GetContinueSeconds(used)));
    ShowIf(Child(offer, "iconMoves"), moves);
    ShowIf(Child(offer, "iconSeconds"), time);
    // The heart and the statistics panel take turns: an active store shows the first, otherwise
    // the second appears. The heart also drops the mutators it carries.
    const bool store = IsStoreActive();
    if (DisplayObject* heart = Child(dialog, "Heart")) {
        heart->SetVisible(store);
        heart->ClearMutators(false);
    }
    ShowIf(Child(dialog, "StatPanels_Failed"), !store);
}

// ---- completed

WindowLevelCompleted::WindowLevelCompleted(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{}

// Flights carry lambdas that capture this window, so a layer still reachable here is emptied
// before the window's members go. The flag has to be raised first, because clearing can run those
// arrivals.
WindowLevelCompleted::~WindowLevelCompleted()
{
    // Flights cleared below land on a window that is going: nothing to show.
    m_leaving = true;
    if (Opal::Dialog* dialog = GetDialog())
        if (auto* layer = dynamic_cast<GfxLayer*>(dialog->FindChildOfType("GfxLayer")))
            layer->Clear(true);
}

// The stored number is what OnShow later subtracts from the profile's total; calling this after
// Show changes the label but not where the counter started.
void WindowLevelCompleted::SetCoins(int coins)
{
    m_coins = coins;
    SetLabel(Child(GetDialog(), "coinsNumber"), Opal::FormatString("%d", coins));
}

// Goes straight to DisplayObject's layout, past WindowController's version, so the resizing to the
// owner and the pass over fullscreen-tagged parts do not run from here. The dialog is laid out
// recursively whatever the flag says.
void WindowLevelCompleted::EvaluateLayout(bool recursive)
{
    OpalAnimation::DisplayObject::EvaluateLayout(recursive);
    if (Opal::Dialog* dialog = GetDialog())
        dialog->EvaluateLayout(true);
}

// With 250 coins in the profile and 50 won, the coin counter starts at 200; the star counter goes
// back by one. The amount is widened to long long before it is negated, since the negative of the
// smallest int does not fit an int.
void WindowLevelCompleted::OnShow()
{
    Opal::Dialog* dialog = GetDialog();
    // The counts before the win, by the rule that added to them: a count
    // the win took to the largest int, or a level's coins from a damaged
    // stored game, never wraps around.
    if (auto* coins = dynamic_cast<LabelCounter*>(Child(dialog, "coinsCounter")))
        coins->SetCount(ProfileManager::AddedCount(ProfileManager::GetCoins(), -static_cast<long long>(m_coins)),
                        false);
    if (auto* stars = dynamic_cast<LabelCounter*>(Child(dialog, "starsCounter")))
        stars->SetCount(ProfileManager::AddedCount(ProfileManager::GetStars(), -1), false);
    WindowBase::OnShow();
}

void WindowLevelCompleted::OnStarLanded()
{
    if (m_leaving)
        return;
    Opal::Dialog* dialog = GetDialog();
    if (DisplayObject* icon = Child(dialog, "PanelStarsImage")) {
        // Drops a flash that is still running, so that the new one starts from a clear icon.
        icon->ClearMutators(false);
        if (GetOwner() != nullptr)
            (void)GetOwner()->PlayMutatorList(icon, "TopPanel_FlashIcon", false, false);
    }
    if (auto* stars = dynamic_cast<LabelCounter*>(Child(dialog, "starsCounter")))
        stars->SetCount(ProfileManager::GetStars(), false);
    Opal::PlaySound("UI_STAR_UPDATE", 0.1f);
}

void WindowLevelCompleted::OnCoinLanded()
{
    if (m_leaving)
        return;
    Opal::Dialog* dialog = GetDialog();
    if (DisplayObject* icon = Child(dialog, "PanelCoinsImage")) {
        icon->ClearMutators(false);
        if (GetOwner() != nullptr)
            (void)GetOwner()->PlayMutatorList(icon, "TopPanel_FlashIcon", false, false);
    }
    // Each landing passes the whole total, not a fifteenth of the win. The counter therefore heads
    // for the right value from the first coin on, however many of the flights could be made.
    if (auto* coins = dynamic_cast<LabelCounter*>(Child(dialog, "coinsCounter")))
        coins->SetCount(ProfileManager::GetCoins(), true);
}

void WindowLevelCompleted::FlyStar(GfxLayer& layer, DisplayObject& star, DisplayObject& icon)
{
    // The flying image takes the place of the star in the dialog, which would otherwise be seen
    // twice.
    star.SetVisible(false);
    GfxFlight flight;
    flight.image = ImageOf(GetOwner(), "UI_LABEL_LARGE_STAR");
    flight.from = MiddleIn(layer, star);
    flight.to = MiddleIn(layer, icon);
    flight.endScale = 0.3f;
    flight.onArrival = [this] { OnStarLanded(); };
    GfxPtr effect = layer.GetFactory().FlyOneStar(flight);
    Opal::PlaySound("UI_STAR_START", 0.1f);
    if (effect)
        layer.AddGfx(std::move(effect));
    else
        // Nothing flies: the star lands at once.
        OnStarLanded();
}

void WindowLevelCompleted::FlyCoins(GfxLayer& layer, DisplayObject& coins, DisplayObject& icon)
{
    GfxFlight flight;
    // One description serves all fifteen coins, so they share image, end points and arrival step;
    // the factory is asked for a new effect each time.
    flight.image = ImageOf(GetOwner(), "UI_LABEL_COIN");
    flight.from = MiddleIn(layer, coins);
    flight.to = MiddleIn(layer, icon);
    flight.startScale = 1.0f;
    flight.onArrival = [this] { OnCoinLanded(); };
    GfxFactory& factory = layer.GetFactory();
    for (int i = 0; i < kCoinFlights; ++i) {
        GfxPtr coin = factory.FlyCoin(flight);
        // A coin that cannot fly lands at once and plays its sound directly, as no delayed sample
        // is queued for it.
        if (!coin) {
            OnCoinLanded();
            Opal::PlaySound("UI_COINS_UPDATE", 0.05f);
            continue;
        }
        // Its sound sounds with its arrival.
        const float flying = GetFlightTime(coin.get());
        // The flight time had to be read before this move, which leaves coin empty.
        layer.AddGfx(std::move(coin));
        // Delayed by the flight time, so a coin that flies for 0.8 seconds is heard 0.8 seconds
        // from now. As part of the layer, the sample is also among the effects the close waits
        // for.
        layer.AddGfx(factory.PlaySample("UI_COINS_UPDATE", 0, flying, 0.05f));
    }
    Opal::PlaySound("UI_COINS_START", 0.1f);
}

// Replaces WindowBase's OnHide without calling it, because that would switch the blur off at once.
// Close calls this before it queues its final step, so the watcher added here is ahead of that
// step and holds it back.
void WindowLevelCompleted::OnHide()
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    auto* layer = dynamic_cast<GfxLayer*>(dialog->FindChildOfType("GfxLayer"));
    if (layer != nullptr) {
        if (auto* pyro = dynamic_cast<PyroEffect*>(dialog->FindChildOfType("PyroEffect")))
            pyro->Stop(false);
        // The star and the coins fly into their counters, which count up as
        // each lands.
        DisplayObject* star = Child(dialog, "OneStar");
        DisplayObject* starIcon = Child(dialog, "PanelStarsImage");
        if (star != nullptr && starIcon != nullptr)
            FlyStar(*layer, *star, *starIcon);
        DisplayObject* coins = Child(dialog, "coinsImage");
        DisplayObject* coinIcon = Child(dialog, "PanelCoinsImage");
        if (coins != nullptr && coinIcon != nullptr)
            FlyCoins(*layer, *coins, *coinIcon);
        // The close waits for this watcher: the blur goes when the layer is
        // empty, and the window closes after the last effect.
        dialog->AddMutator(std::make_unique<MutatorUpdateLambda>([this, layer] {
                               // True keeps the watcher for another update. The flights were added
                               // above, before the watcher; in the other order it could find an
                               // empty layer and finish at once.
                               if (!layer->IsEmpty())
                                   return true;
                               PlayBlur(false);
                               return false;
                           }),
                           false);
        (void)dialog->AddMutatorListByName("WindowCompleted_Hideparts",
                                           GetOwner() != nullptr ? GetOwner()->GetScreenLibrary() : nullptr, false);
    } else {
        // Nothing else would switch the blur off behind this window.
        PlayBlur(false);
    }
    StartCharacter(false);
}
