// The panel's lifetime, joining the board, the start of a level and the
// board events that touch several of the panel's parts; the parts themselves
// are TopPanelCounters, TopPanelTargets, TopPanelFlights, TopPanelLimit and
// TopPanelFinale, with TopPanelEffects handing their effects to the screen.

#include "game/toppanel/TopPanel.h"

#include <algorithm>

#include "engine/system/VeltraAssert.h"
#include "game/effects/GfxLayer.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"
#include "game/match/LevelTargets.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/toppanel/TopPanelParts.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/UpdateFrameScope.h"

using TopPanelParts::Number;
using TopPanelParts::SetLabel;
using TopPanelParts::ShowIf;

TopPanel::TopPanel() = default;

// The board, the effect layer, the targets view and the waiting flights are left at their
// defaults. They belong to the original, and with a copied board reference the copy's destructor
// would unregister a listener that was not added.
TopPanel::TopPanel(const TopPanel& other)
    : DisplayObject(other),
      GameMatchListener(other),
      m_target1(other.m_target1),
      m_target2(other.m_target2),
      m_lastSecondsLeft(other.m_lastSecondsLeft),
      m_lastMovesLeft(other.m_lastMovesLeft),
      m_started(other.m_started),
      m_finale(other.m_finale),
      m_finaleBombs(other.m_finaleBombs),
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
    // Kept as a plain pointer, so the library must outlive its use here. While it is null, Image
    // and the target icons come back empty.
    m_library = library;
}

GameMatchView* TopPanel::View() const
{
    // m_view is not cleared when the board dies, so the weak reference decides whether it may
    // still be used. Go through View or GetMatch instead of reading m_view.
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
    // Must come before the resets below, because GetMatch finds the match through them. With the
    // board already gone there is nothing to unregister from.
    if (GameMatch* match = GetMatch())
        match->RemoveListener(this);
    m_view = nullptr;
    m_viewRef.reset();
}

void TopPanel::Init()
{
    DisplayObject::Init();
    // Init may run again; without this the panel would be added a second time to a match it
    // already listens to.
    LeaveBoard();
    m_layer = nullptr;
    m_layerRef.reset();
    m_targetsView = nullptr;
    m_started = false;
    m_finale = 0;
    m_finaleBombs = 0;
    m_hardLevel = false;
    OpalAnimation::DisplayObject* screen = FindParentOfType("ScreenWidget");
    if (screen == nullptr)
        return;
    // The layer is optional: without it the panel still joins the board.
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

void TopPanel::OnLevelStarted()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the top panel runs on the update thread only");
    GameMatch* match = GetMatch();
    // Without a level m_started keeps its value, and a freshly initialised panel stays idle in
    // OnUpdate.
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
        // Progress starts at what is already collected: with 30 required and 12 collected, both
        // counts are 12 and Remaining gives 18.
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
    // The layout follows the number of targets, not the slot: a lone target in slot 2 still uses
    // "target1". With no target both are hidden and this points to "target2".
    m_targetsView = count == 1 ? one : two;
    SetUpTarget(1, m_target1, icons[0]);
    SetUpTarget(2, m_target2, icons[1]);

    ShowIf(FindChild("coins"), false);
    // These resets must precede UpdateMoves and UpdateTime below. The counters write their label
    // when the value differs from the last one, so 20 moves against 0 shows at once, and they warn
    // only while m_finale is 0.
    m_finale = 0;
    m_finaleBombs = 0;
    m_lastSecondsLeft = 0;
    m_lastMovesLeft = 0;

    const bool zen = ReadPlayerValues().relaxedMode == 2;
    const int playType = match->GetPlayType();
    // Relaxed mode 2 hides both limit counters, whatever the play type.
    ShowIf(FindChild("TimerMoves"), playType == 0 && !zen);
    ShowIf(FindChild("TimerTime"), playType == 1 && !zen);
    ShowIf(FindChild("TimerZen"), zen);
    UpdateMoves();
    UpdateTime();
    SetLabel(FindChild("Level"), Number(match->GetLevel()->GetParam(LevelParam::Number)));
}

void TopPanel::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the top panel runs on the update thread only");
    DisplayObject::OnUpdate(dt);
    // m_started alone is not enough: it stays true when the board dies and is copied along with
    // the panel.
    if (!m_started || GetMatch() == nullptr)
        return;
    UpdateMoves();
    UpdateTime();
    RunFinaleStep();
}

void TopPanel::OnSwapMatched(int, int, int32_t, int)
{
    // Shows the spent move without waiting for the next update, which then finds the same number
    // and does not flash again.
    UpdateMoves();
}

void TopPanel::OnBonusFired(int column, int row, int bonusId)
{
    PayFinaleCoins(column, row, bonusId);
    UpdateMoves();
    FlyBonusToTarget(column, row, BrickKindFromBonusId(bonusId));
}

TopPanel::PlayerValues TopPanel::ReadPlayerValues()
{
    // Filled by position, so the order must follow the fields of PlayerValues; they are all int,
    // and a swap would still compile.
    return {ProfileManager::GetRelaxedMode(), ProfileManager::GetGameLevelFails(),
            ProfileManager::GetGameLevelSeconds()};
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
    // Clamped for overruns: a limit of 20 with 18 used gives 2, with 22 used 0. A time level also
    // answers 0, so callers that must tell the two apart check the play type.
    return std::max(0, match->GetMovesLimit() - match->GetStats().GetMovesUsed(false));
}

int TopPanel::SecondsLeft() const
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 1)
        return 0;
    // The same for seconds: a limit of 90 with 75 played gives 15.
    return std::max(0, match->GetSecondsLimit() - match->GetStats().GetSeconds());
}

Opal::Vector2 TopPanel::CellPoint(int column, int row) const
{
    GameMatchView* view = View();
    return view != nullptr ? view->GetCellPosition(column, row) : Opal::Vector2();
}

Opal::Vector2 TopPanel::ChildPoint(OpalAnimation::DisplayObject* child) const
{
    // Accepts null, so the result of FindChild can be passed straight in; a missing child yields a
    // default point.
    return child != nullptr ? child->GetPosition(true) : Opal::Vector2();
}

Opal::SharedItem<Opal::Image> TopPanel::Image(const char* name) const
{
    return m_library != nullptr ? m_library->GetImage(name) : Opal::SharedItem<Opal::Image>();
}
