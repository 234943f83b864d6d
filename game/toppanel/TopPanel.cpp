#include "game/toppanel/TopPanel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/math/Random.h"
#include "engine/system/VeltraAssert.h"
#include "game/board/BoardImageNames.h"
#include "game/board/MatchBrick.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"
#include "game/match/LevelTargets.h"
#include "game/match/LimitChange.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/toppanel/MutatorDelay.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

namespace {

constexpr int kSkullKind = BrickKind::Skull;
// Moves left from which the move counter warns, and seconds for time.
constexpr int kMovesWarning = 5;
constexpr int kSecondsWarning = 10;
constexpr int kCompletionCoins = 50;

std::string Number(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void SetLabel(OpalAnimation::DisplayObject* object, const std::string& text)
{
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(object)) {
        label->SetText(KString(text.c_str()));
        label->EvaluateLayout(false);
    }
}

void ShowIf(OpalAnimation::DisplayObject* object, bool visible)
{
    if (object != nullptr)
        object->SetVisible(visible);
}

// The wing clock of the butterfly on the cell, so that its flight goes on
// beating where the brick was; 0 when the cell holds none.
float WingClock(const GameMatchView& view, int column, int row)
{
    const MatchBoard& board = view.GetMatch().GetBoard();
    if (!board.IsInside(column, row))
        return 0.0f;
    const MatchBrick& brick = board.GetBrick(column, row);
    return IsButterflyKind(brick.GetKind(true)) ? brick.GetWings().GetClock() : 0.0f;
}

// Flight time of the dots: 0.5 s less up to `spread`.
float DotTime(float spread)
{
    return 0.5f - Opal::RandFloat(spread);
}

}  // namespace

TopPanel::TopPanel() = default;

TopPanel::TopPanel(const TopPanel& other)
    : DisplayObject(other),
      GameMatchListener(other),
      m_target1(other.m_target1),
      m_target2(other.m_target2),
      m_lastSecondsLeft(other.m_lastSecondsLeft),
      m_lastMovesLeft(other.m_lastMovesLeft),
      m_started(other.m_started),
      m_finale(other.m_finale),
      m_hardLevel(other.m_hardLevel),
      m_library(other.m_library)
{}

TopPanel::~TopPanel()
{
    LeaveBoard();
}

void TopPanel::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    m_library = library;
}

GameMatchView* TopPanel::View() const
{
    return m_viewRef.expired() ? nullptr : m_view;
}

GameMatch* TopPanel::GetMatch() const
{
    GameMatchView* view = View();
    return view != nullptr ? &view->GetMatch() : nullptr;
}

GfxLayer* TopPanel::GetEffectLayer() const
{
    return m_layerRef.expired() ? nullptr : m_layer;
}

void TopPanel::LeaveBoard()
{
    if (GameMatch* match = GetMatch())
        match->RemoveListener(this);
    m_view = nullptr;
    m_viewRef.reset();
}

void TopPanel::Init()
{
    DisplayObject::Init();
    LeaveBoard();
    m_layer = nullptr;
    m_layerRef.reset();
    m_targetsView = nullptr;
    m_started = false;
    m_finale = 0;
    m_hardLevel = false;
    OpalAnimation::DisplayObject* screen = FindParentOfType("ScreenWidget");
    if (screen == nullptr)
        return;
    if (auto* layer = dynamic_cast<GfxLayer*>(screen->FindChild(kEffectLayerName))) {
        m_layer = layer;
        m_layerRef = layer->GetWeakRef();
    }
    auto* holder = dynamic_cast<GameMatchObject*>(screen->FindChildOfType("GameMatchObject"));
    // The board may come after the panel in the layout: it is made once.
    if (holder != nullptr)
        holder->Init();
    GameMatchView* view = holder != nullptr ? holder->GetBoard() : nullptr;
    if (view == nullptr)
        return;
    m_view = view;
    m_viewRef = view->GetWeakRef();
    view->GetMatch().AddListener(this);
}

// ---- helpers

GfxFactory& TopPanel::Factory() const
{
    GfxLayer* layer = GetEffectLayer();
    return layer != nullptr ? layer->GetFactory() : GetGfxFactory();
}

TopPanel::PlayerValues TopPanel::ReadPlayerValues()
{
    return {ProfileManager::GetRelaxedMode(), ProfileManager::GetGameLevelFails(),
            ProfileManager::GetGameLevelSeconds()};
}

void TopPanel::LaunchLater(float delay, const GfxFlight& flight, bool fluid)
{
    auto open = std::find_if(m_waiting.begin(), m_waiting.end(), [](const WaitingFlight& w) { return !w.waiting; });
    if (open == m_waiting.end())
        open = m_waiting.emplace(m_waiting.end());
    open->flight = flight;
    open->fluid = fluid;
    open->waiting = true;
    const uint32_t serial = ++open->serial;
    const std::size_t slot = static_cast<std::size_t>(open - m_waiting.begin());
    AddDelayed(delay, Guard([slot, serial](TopPanel& panel) { panel.LaunchWaiting(slot, serial); }));
}

void TopPanel::LaunchWaiting(std::size_t slot, uint32_t serial)
{
    if (slot >= m_waiting.size() || !m_waiting[slot].waiting || m_waiting[slot].serial != serial)
        return;
    WaitingFlight& waiting = m_waiting[slot];
    waiting.waiting = false;
    // Taken out first: a callback the launch runs may wait another flight
    // (into this slot, or into a new one that moves the slots).
    const bool fluid = waiting.fluid;
    const GfxFlight flight = std::move(waiting.flight);
    waiting.flight = GfxFlight();
    Launch(fluid ? Factory().FlyBonusFluid(flight) : Factory().FlyItem(flight), flight);
}

void TopPanel::Launch(GfxPtr effect, const GfxFlight& flight, bool front)
{
    GfxLayer* layer = GetEffectLayer();
    if (effect && layer != nullptr) {
        if (front)
            layer->AddGfxFront(std::move(effect));
        else
            layer->AddGfx(std::move(effect));
        return;
    }
    // No effect to carry it: the item arrives at once.
    effect.reset();
    if (flight.onStart)
        flight.onStart();
    if (flight.onArrival)
        flight.onArrival();
}

void TopPanel::AddDelayed(float delay, GfxFunction function)
{
    GfxLayer* layer = GetEffectLayer();
    GfxPtr timer = layer != nullptr ? Factory().Delay(delay, function) : nullptr;
    if (timer)
        layer->AddGfx(std::move(timer));
    else if (function)
        function();
}

void TopPanel::Flash(OpalAnimation::DisplayObject* object, const KString& listName, bool clearFirst)
{
    if (object == nullptr || m_library == nullptr)
        return;
    if (clearFirst)
        object->ClearMutators(false);
    static_cast<void>(object->AddMutatorListByName(listName, m_library, false));
}

void TopPanel::Warn(const char* path)
{
    if (auto* warning = dynamic_cast<PyroEffect*>(FindChild(path))) {
        warning->Rewind(true);
        warning->Start();
    }
}

void TopPanel::Pyro(const char* effect, Opal::Vector2 point)
{
    if (GfxLayer* layer = GetEffectLayer())
        layer->AddPyro(effect, point.x, point.y);
}

void TopPanel::Sound(const KString& name, float interval)
{
    // The screen's library first (its sounds), then the application's.
    auto* library = dynamic_cast<Opal::Library*>(m_library);
    const int id = library != nullptr ? library->GetSample(name) : -1;
    if (id >= 0)
        Opal::PlaySoundById(id, interval);
    else
        Factory().PlaySound(name.c_str(), interval);
}

bool TopPanel::IsBoardShown() const
{
    GameMatchView* view = View();
    return view != nullptr && view->IsVisibleInTree();
}

int TopPanel::MovesLeft() const
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 0)
        return 0;
    return std::max(0, match->GetMovesLimit() - match->GetStats().GetMovesUsed(false));
}

int TopPanel::SecondsLeft() const
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 1)
        return 0;
    return std::max(0, match->GetSecondsLimit() - match->GetStats().GetSeconds());
}

Opal::Vector2 TopPanel::CellPoint(int column, int row) const
{
    GameMatchView* view = View();
    return view != nullptr ? view->GetCellPosition(column, row) : Opal::Vector2();
}

Opal::Vector2 TopPanel::ChildPoint(OpalAnimation::DisplayObject* child) const
{
    return child != nullptr ? child->GetPosition(true) : Opal::Vector2();
}

Opal::SharedItem<Opal::Image> TopPanel::Image(const char* name) const
{
    return m_library != nullptr ? m_library->GetImage(name) : Opal::SharedItem<Opal::Image>();
}

OpalAnimation::DisplayObject* TopPanel::TargetChild(const char* prefix, int k) const
{
    if (m_targetsView == nullptr)
        return nullptr;
    // Built on the stack: the panel asks for its targets' children often.
    char name[32];
    std::snprintf(name, sizeof name, "%s%c", prefix, k == 2 ? '2' : '1');
    return m_targetsView->FindChild(name);
}

std::string TopPanel::GetTargetText(int k) const
{
    if (k != 1 && k != 2)
        return {};
    return Number(GetTarget(k).Remaining());
}

// ---- level start

void TopPanel::SetUpTarget(int k, TopPanelTarget& target, const Opal::SharedItem<Opal::Image>& icon)
{
    if (target.required <= 0)
        return;
    if (auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(TargetChild("image", k)))
        sprite->SetImage(icon, true);
    OpalAnimation::DisplayObject* text = TargetChild("text", k);
    SetLabel(text, GetTargetText(k));
    ShowIf(text, target.counted != target.required);
    ShowIf(TargetChild("check", k), target.counted == target.required);
}

void TopPanel::OnLevelStarted()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the top panel runs on the update thread only");
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetLevel() == nullptr)
        return;
    m_started = true;
    m_hardLevel = match->GetLevel()->GetParam(LevelParam::Hardness) == 5;

    m_target1 = TopPanelTarget();
    m_target2 = TopPanelTarget();
    Opal::SharedItem<Opal::Image> icons[2];
    const LevelTargets* targets = match->GetTargets();
    int count = 0;
    for (int k = 1; k <= 2 && targets != nullptr; ++k) {
        LevelTargetView view;
        const bool exists = k == 1 ? targets->GetTarget1(&view) : targets->GetTarget2(&view);
        if (!exists)
            continue;
        ++count;
        TopPanelTarget& t = Target(k);
        t.required = view.required;
        t.counted = view.collected;
        // A resumed game starts with its progress.
        t.shown = t.counted;
        t.kind = view.kind;
        t.stat = view.counter;
        if (m_library != nullptr)
            icons[k - 1] = targets->GetIcon(view.type, *m_library);
    }
    OpalAnimation::DisplayObject* one = FindChild("target1");
    OpalAnimation::DisplayObject* two = FindChild("target2");
    ShowIf(one, count == 1);
    ShowIf(two, count == 2);
    m_targetsView = count == 1 ? one : two;
    SetUpTarget(1, m_target1, icons[0]);
    SetUpTarget(2, m_target2, icons[1]);

    ShowIf(FindChild("coins"), false);
    m_finale = 0;
    m_lastSecondsLeft = 0;
    m_lastMovesLeft = 0;

    const bool zen = ReadPlayerValues().relaxedMode == 2;
    const int playType = match->GetPlayType();
    ShowIf(FindChild("TimerMoves"), playType == 0 && !zen);
    ShowIf(FindChild("TimerTime"), playType == 1 && !zen);
    ShowIf(FindChild("TimerZen"), zen);
    UpdateMoves();
    UpdateTime();
    SetLabel(FindChild("Level"), Number(match->GetLevel()->GetParam(LevelParam::Number)));
}

// ---- counters

void TopPanel::UpdateMoves()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 0)
        return;
    const int left = MovesLeft();
    if (left != m_lastMovesLeft) {
        OpalAnimation::DisplayObject* label = FindChild("Moves");
        SetLabel(label, Number(left));
        if (m_finale == 0 && left <= kMovesWarning && IsBoardShown()) {
            Flash(label, "TopPanel_FlashText", true);
            Warn("TimerMoves/PyroWarning");
        }
    }
    m_lastMovesLeft = left;
}

void TopPanel::UpdateTime()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 1)
        return;
    const int used = match->GetStats().GetSeconds();
    const int left = SecondsLeft();
    if (left == m_lastSecondsLeft)
        return;
    OpalAnimation::DisplayObject* label = FindChild("Time");
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", left / 60, left % 60);
    SetLabel(label, text);
    if (m_finale == 0 && left <= kSecondsWarning && IsBoardShown()) {
        Flash(label, "TopPanel_FlashText", true);
        Warn("TimerTime/PyroWarning");
    }
    m_lastSecondsLeft = left;
    // The countdown starts with the first second.
    if (used == 1)
        Sound("GAME_TIMER_WARNING");
}

void TopPanel::UpdateCoins()
{
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    SetLabel(FindChild("coins/text"), Number(match->GetStats().GetParam(BoardStat::Coins)));
    Flash(FindChild("coins/coin"), "TopPanel_FlashIcon", true);
}

void TopPanel::SwitchToCoins()
{
    UpdateCoins();
    Flash(this, "TopPanel_SwitchToCoins", false);
    OpalAnimation::DisplayObject* coin = FindChild("coins/coin");
    if (coin != nullptr && IsBoardShown()) {
        Pyro("target_appear_coins", ChildPoint(coin));
        Sound("GAME_LEVEL_COMPLETED_COIN");
    }
}

// ---- targets

int TopPanel::TargetForKind(int32_t kind) const
{
    for (int k = 1; k <= 2; ++k) {
        const TopPanelTarget& t = GetTarget(k);
        if (t.stat >= 0 && t.counted < t.required && t.kind != 0 && BrickKindsMatch(t.kind, kind, true))
            return k;
    }
    return 0;
}

int TopPanel::TargetForStat(int stat) const
{
    for (int k = 1; k <= 2; ++k)
        if (GetTarget(k).stat == stat)
            return k;
    return 0;
}

void TopPanel::RefreshTarget(int k)
{
    const TopPanelTarget& t = GetTarget(k);
    SetLabel(TargetChild("text", k), GetTargetText(k));
    const bool shown = IsBoardShown();
    if (t.IsComplete() && shown) {
        Flash(m_targetsView, k == 2 ? "TopPanel_Check2" : "TopPanel_Check1", false);
        Pyro("target_completed", ChildPoint(TargetChild("check", k)));
        Sound("GAME_TASK_DONE");
    }
    OpalAnimation::DisplayObject* image = TargetChild("image", k);
    if (image != nullptr && shown) {
        // Made once: a target refreshes for every item that lands in it, and
        // both names are longer than a string holds without the heap.
        static const KString flashIcon("TopPanel_FlashIcon");
        static const KString counterSound("GAME_TASK_COUNTER");
        Flash(image, flashIcon, true);
        Pyro("target_flash", ChildPoint(image));
        Sound(counterSound, 0.05f);
    }
}

void TopPanel::OnBrickCollected(int column, int row, int32_t kind)
{
    FlyBrickToTarget(column, row, kind);
}

void TopPanel::FlyBrickToTarget(int column, int row, int32_t kind)
{
    const int k = TargetForKind(kind);
    OpalAnimation::DisplayObject* icon = k != 0 ? TargetChild("image", k) : nullptr;
    GameMatchView* view = View();
    if (icon == nullptr || view == nullptr)
        return;
    ++Target(k).counted;
    GfxFlight flight;
    flight.onArrival = Guard([k](TopPanel& panel) {
        ++panel.Target(k).shown;
        panel.RefreshTarget(k);
    });
    flight.to = ChildPoint(icon);
    flight.target = icon;
    if (IsButterflyKind(kind)) {
        flight.from = CellPoint(column, row);
        flight.startScale = view->GetScaleX();
        flight.endScale = 1.2f;
        Launch(Factory().FlyButterfly(kind, WingClock(*view, column, row), flight), flight);
        static const KString butterflySound("BOARD_BUTTERFLY_FLY");  // made once, as in RefreshTarget
        Sound(butterflySound);
    } else if (IsStoneKind(kind) || kind == BrickKind::Lava) {
        flight.image = Image("GFX_FLUID_DOT");
        flight.from = CellPoint(column, row);
        flight.duration = DotTime(0.1f);
        Launch(Factory().FlyBonusFluid(flight), flight);
    } else {
        flight.image = Image(BrickImageName(kind).c_str());
        const MatchBrick& brick = view->GetMatch().GetBoard().GetBrick(column, row);
        flight.from = view->LocalToGlobal(brick.GetPosition(false));
        flight.startScale = view->GetScaleX();
        flight.shadow = true;
        Launch(Factory().FlyItem(flight), flight, true);
        Sound("GAME_FLY_BRICK");
    }
}

void TopPanel::OnCellLayerCleared(int column, int row, int /*cellTypeBefore*/)
{
    const int k = TargetForStat(BoardStat::Cells);
    if (k == 0)
        return;
    ++Target(k).counted;
    GfxFlight flight;
    flight.image = Image("GFX_FLUID_DOT");
    flight.from = CellPoint(column, row);
    OpalAnimation::DisplayObject* icon = TargetChild("image", k);
    flight.target = icon;
    flight.to = ChildPoint(icon);
    flight.duration = DotTime(0.1f);
    flight.onArrival = Guard([k](TopPanel& panel) {
        ++panel.Target(k).shown;
        panel.RefreshTarget(k);
    });
    Launch(Factory().FlyBonusFluid(flight), flight);
}

void TopPanel::OnGroundBroken(int column, int row, int levelBefore, int /*flags*/, int gold)
{
    // Gold comes out when its last ground level breaks.
    if (levelBefore != 1 || gold <= 0)
        return;
    char name[48];
    std::snprintf(name, sizeof name, "BOARD_RECT_GROUND_GOLD%d_FLY", gold);
    const int k = TargetForStat(BoardStat::Gold);
    GfxFlight flight;
    flight.image = Image(name);
    flight.from = CellPoint(column, row);
    flight.to = flight.from;
    flight.shadow = true;
    if (k != 0) {
        ++Target(k).counted;
        OpalAnimation::DisplayObject* icon = TargetChild("image", k);
        flight.target = icon;
        flight.to = icon != nullptr ? ChildPoint(icon) : flight.from;
        flight.onArrival = Guard([k](TopPanel& panel) {
            ++panel.Target(k).shown;
            panel.RefreshTarget(k);
        });
    }
    LaunchLater(0.5f, flight, false);
    if (GfxLayer* layer = GetEffectLayer())
        layer->AddGfx(Factory().PlaySample("GAME_FLY_GOLD", 0, 0.5f, -1.0f));
}

void TopPanel::FlyBonusToTarget(int column, int row, int32_t kind)
{
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    for (int k = 1; k <= 2; ++k) {
        TopPanelTarget& t = Target(k);
        if (t.stat < 0 || t.kind == 0 || !BrickKindsMatch(t.kind, kind, true) || t.counted >= t.required)
            continue;
        t.counted = match->GetStats().GetParam(t.stat);
        if (t.counted == t.shown)
            return;
        OpalAnimation::DisplayObject* icon = TargetChild("image", k);
        GfxFlight flight;
        flight.image = Image("GFX_FLUID_DOT");
        flight.from = CellPoint(column, row);
        flight.target = icon;
        flight.to = ChildPoint(icon);
        flight.duration = DotTime(0.1f);
        flight.onArrival = Guard([k](TopPanel& panel) {
            TopPanelTarget& target = panel.Target(k);
            target.shown = target.counted;
            panel.RefreshTarget(k);
        });
        Launch(Factory().FlyBonusFluid(flight), flight);
        Sound("GAME_FLY_BRICK");
        return;
    }
}

// ---- bonuses, skulls and butterflies

void TopPanel::OnSwapMatched(int, int, int32_t, int)
{
    UpdateMoves();
}

void TopPanel::PayFinaleCoins(int column, int row, int bonusId)
{
    if (m_finale == 0 || column < 0 || row < 0 || (bonusId >= 12 && bonusId <= 16))
        return;
    const int relaxed = ReadPlayerValues().relaxedMode;
    const int count = relaxed > 1 ? 1 : (m_hardLevel ? 5 : 3);
    OpalAnimation::DisplayObject* coin = FindChild("coins/coin");
    GfxLayer* layer = GetEffectLayer();
    for (int i = 0; i < count; ++i) {
        GfxFlight flight;
        flight.image = Image("UI_LABEL_COIN");
        flight.from = CellPoint(column, row);
        flight.target = coin;
        flight.to = ChildPoint(coin);
        flight.shadow = true;
        flight.onArrival = Guard([](TopPanel& panel) {
            if (GameMatch* m = panel.GetMatch())
                m->GetStats().Add(BoardStat::Coins, 1);
            panel.UpdateCoins();
        });
        GfxPtr effect = Factory().FlyCoin(flight);
        // The coin's sound follows it in; the flights last about a second.
        if (effect && layer != nullptr)
            layer->AddGfx(Factory().PlaySample("UI_COINS_UPDATE", 0, 1.0f, 0.05f));
        Launch(std::move(effect), flight);
    }
    Sound("UI_COINS_START");
}

void TopPanel::OnBonusFired(int column, int row, int bonusId)
{
    PayFinaleCoins(column, row, bonusId);
    UpdateMoves();
    FlyBonusToTarget(column, row, BrickKindFromBonusId(bonusId));
}

void TopPanel::OnMatchCollapsed(int column, int row, int32_t kind, int size, bool)
{
    if (kind == kSkullKind)
        ShowLimitChange(column, row, kind, size);
}

void TopPanel::OnBrickRemoved(int column, int row, int32_t kind)
{
    if (IsButterflyKind(kind))
        ShowLimitChange(column, row, kind, 0);
}

void TopPanel::ShowLimitChange(int column, int row, int32_t kind, int groupSize)
{
    GameMatchView* view = View();
    if (view == nullptr)
        return;
    const Opal::Vector2 at = CellPoint(column, row);
    const bool bad = groupSize <= 3;
    const bool skull = kind == kSkullKind;
    GfxFunction change = Guard([kind, groupSize](TopPanel& panel) {
        GameMatch* match = panel.GetMatch();
        if (match == nullptr || ReadPlayerValues().relaxedMode == 2)
            return;
        const bool moves = match->GetPlayType() == 0;
        const int delta = LimitChange(moves ? panel.MovesLeft() : panel.SecondsLeft(), kind, groupSize);
        if (moves)
            match->AddMoves(delta);
        else
            match->AddSeconds(delta);
        if (OpalAnimation::DisplayObject* counter = panel.FindChild("Moves"))
            panel.Pyro("timer_effect", panel.ChildPoint(counter));
        panel.UpdateMoves();
        panel.UpdateTime();
    });
    OpalAnimation::DisplayObject* counter = FindChild("Moves");
    const Opal::Vector2 counterPoint = ChildPoint(counter);
    if (skull) {
        if (GfxLayer* layer = GetEffectLayer())
            layer->AddGfx(Factory().ExposeItem(Image("UI_SKULL"), at, 0.65f));
        for (int i = 0; i < 5; ++i) {
            GfxFlight flight;
            flight.image = Image("GFX_FLUID_DOT");
            flight.duration = DotTime(0.2f);
            flight.from = bad ? counterPoint : at;
            flight.to = bad ? at : counterPoint;
            if (i == 0)
                (bad ? flight.onStart : flight.onArrival) = change;
            Launch(Factory().FlyBonusFluid(flight), flight);
        }
        Pyro(bad ? "skull_bad" : "skull_good", at);
        Sound(bad ? "GAME_SKULL_BAD" : "GAME_SKULL_GOOD");
    } else {
        const float wingClock = WingClock(*view, column, row);
        MatchBrick& brick = view->GetMatch().GetBoard().GetBrick(column, row);
        brick.Remove();
        brick.Delay(0.25f);
        GfxFlight flight;
        flight.from = at;
        flight.to = counterPoint;
        flight.startScale = view->GetScaleX();
        flight.onArrival = change;
        Launch(Factory().FlyButterfly(kind, wingClock, flight), flight);
        Sound("GAME_SKULL_BAD");
    }
    UpdateMoves();
    UpdateTime();
}

// ---- the finale

void TopPanel::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the top panel runs on the update thread only");
    DisplayObject::OnUpdate(dt);
    if (!m_started || GetMatch() == nullptr)
        return;
    UpdateMoves();
    UpdateTime();
    RunFinaleStep();
}

void TopPanel::RewardCompletion()
{
    GameMatch* match = GetMatch();
    BoardStats& stats = match->GetStats();
    if (stats.GetParam(BoardStat::CoinRewardGiven) != 0)
        return;
    stats.SetParam(BoardStat::CoinRewardGiven, 1);
    stats.Add(BoardStat::Coins, kCompletionCoins);
    const PlayerValues player = ReadPlayerValues();
    if (m_hardLevel || (player.levelFails > 14 && player.levelSeconds > 1799))
        stats.Add(BoardStat::Coins, kCompletionCoins);
}

void TopPanel::RunFinaleStep()
{
    GameMatch* match = GetMatch();
    const bool complete = match->IsLevelComplete(true, false);
    const bool completeAndQuiet = complete && match->IsLevelComplete(true, true);
    switch (m_finale) {
    case 0:
        if (!completeAndQuiet)
            return;
        m_finale = 1;
        static_cast<void>(match->ApplyBonus(-1, -1, BonusId::ExplodeBonuses, 0.5f));
        RewardCompletion();
        AddMutator(std::make_unique<MutatorDelay>(0.1f, Guard([](TopPanel& panel) { panel.SwitchToCoins(); })), false);
        return;
    case 1:
        if (!completeAndQuiet)
            return;
        m_finale = 2;
        LaunchRemainingMoves();
        return;
    case 2:
        if (!completeAndQuiet)
            return;
        m_finale = 3;
        static_cast<void>(match->ApplyBonus(-1, -1, BonusId::ExplodeBonuses, 0.5f));
        return;
    default:
        if (complete && LaunchRemainingMoves())
            m_finale = 2;
        return;
    }
}

bool TopPanel::LaunchRemainingMoves()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || ReadPlayerValues().relaxedMode == 2)
        return false;
    const int seconds = SecondsLeft();
    const int left = MovesLeft() + (seconds + 4) / 5;
    if (left <= 0)
        return false;
    Opal::Vector2 start = ChildPoint(FindChild("Moves"));
    start.y += 10.0f;
    // Up to 13 go at once; from 14 on, 7 at a time.
    const int count = left / 7 > 1 ? 7 : left;
    for (int i = 0; i < count; ++i) {
        int column = -1;
        int row = -1;
        if (!match->FindRandomCell(&column, &row, RandomCell::Plain))
            continue;
        match->GetBoard().GetBrick(column, row).Delay(1.0f + 0.3f * float(i));
        GfxFlight flight;
        flight.image = Image("GFX_FLUID_DOT");
        flight.from = start;
        flight.to = CellPoint(column, row);
        flight.onStart = Guard([i](TopPanel& panel) {
            GameMatch* m = panel.GetMatch();
            if (m == nullptr)
                return;
            m->AddMoves(-1);
            m->AddSeconds(-5);
            panel.Flash(&panel, "TopPanel_FlashText2", false);
            panel.UpdateMoves();
            panel.UpdateTime();
            if (GfxLayer* l = panel.GetEffectLayer())
                l->AddGfx(panel.Factory().PlaySample("GAME_COUNTER_FLUID", i, 0.0f, -1.0f));
        });
        flight.onArrival = Guard([column, row](TopPanel& panel) {
            if (GameMatch* m = panel.GetMatch()) {
                // Bombs 3, 2 and 1 one in five, four in fifteen and the rest.
                const uint32_t r3 = Opal::Rand(3);
                const uint32_t r5 = Opal::Rand(5);
                const int id =
                    r5 == 0 ? BonusId::MakeBonus20 + 2 : (r3 == 0 ? BonusId::MakeBonus20 + 1 : BonusId::MakeBonus20);
                static_cast<void>(m->ApplyBonus(column, row, id, 0.0f));
            }
        });
        LaunchLater(0.3f * float(i), flight, true);
    }
    return true;
}
