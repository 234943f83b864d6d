// Flights into the target slots: collected bricks, cleared cell layers,
// gold from broken ground and the counts bonuses add. A slot counts an item
// as its flight leaves and shows it as the flight lands.

#include "game/toppanel/TopPanel.h"

#include <cstdio>

#include "game/board/BoardImageNames.h"
#include "game/board/MatchBrick.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/BoardStats.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchView.h"
#include "game/toppanel/TopPanelParts.h"

using TopPanelParts::DotTime;
using TopPanelParts::WingClock;

namespace {

// Made at start-up rather than at the first butterfly, in the middle of play:
// the name is longer than a string holds without the heap.
const KString kButterflySound("BOARD_BUTTERFLY_FLY");

}  // namespace

void TopPanel::OnBrickCollected(int column, int row, int32_t kind)
{
    FlyBrickToTarget(column, row, kind);
}

// Finds a slot through TargetForKind, which offers only slots whose counted is below required, and
// sends the brick there in one of three ways: butterfly, dot or the brick's own image. When no
// slot wants the kind, k is 0, the icon stays null and nothing is counted or flown.
void TopPanel::FlyBrickToTarget(int column, int row, int32_t kind)
{
    const int k = TargetForKind(kind);
    OpalAnimation::DisplayObject* icon = k != 0 ? TargetChild("image", k) : nullptr;
    GameMatchView* view = View();
    if (icon == nullptr || view == nullptr)
        return;
    // Counted before the launch, so bricks still in the air already take up room. With 10 required
    // and 9 counted, this brick makes it 10 and the next one of its kind finds the slot full.
    ++Target(k).counted;
    GfxFlight flight;
    // Must be set before Launch, which runs it at once when there is no effect or layer; shown
    // then still catches up with counted.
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
        Sound(kButterflySound);
    } else if (IsStoneKind(kind) || kind == BrickKind::Lava) {
        flight.image = Image("GFX_FLUID_DOT");
        flight.from = CellPoint(column, row);
        // DotTime(0.1f) gives between 0.4 and 0.5 s, so dots launched together do not all land
        // together.
        flight.duration = DotTime(0.1f);
        Launch(Factory().FlyBonusFluid(flight), flight);
    } else {
        flight.image = Image(BrickImageName(kind).c_str());
        // An ordinary brick leaves from the position the brick itself reports, converted out of
        // the view's space, where the other two kinds use the cell's point.
        const MatchBrick& brick = view->GetMatch().GetBoard().GetBrick(column, row);
        flight.from = view->LocalToGlobal(brick.GetPosition(false));
        flight.startScale = view->GetScaleX();
        flight.shadow = true;
        Launch(Factory().FlyItem(flight), flight, true);
        Sound("GAME_FLY_BRICK");
    }
}

// Each cleared layer counts as one, whatever the cell type was. TargetForStat compares the stat
// alone, so unlike collected bricks a layer is not checked against the required number first.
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

// Sends out one piece of gold. The amount only chooses the picture (2 gives
// "BOARD_RECT_GROUND_GOLD2_FLY"); a slot counts the piece as one.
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
    // Without a gold slot the piece still appears, but starts and ends on its cell and has no
    // arrival callback.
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
    // The flight waits as a copy in m_waiting, so this local may go out of scope. The slot has
    // counted the gold already; its shown number follows after the wait and the flight.
    LaunchLater(0.5f, flight, false);
    if (GfxLayer* layer = GetEffectLayer())
        layer->AddGfx(Factory().PlaySample("GAME_FLY_GOLD", 0, 0.5f, -1.0f));
}

// Brings a slot up to date after a bonus has changed the statistics, so those must be updated
// before this call. The slot tests are those of TargetForKind, and only the first slot that passes
// is served.
void TopPanel::FlyBonusToTarget(int column, int row, int32_t kind)
{
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    for (int k = 1; k <= 2; ++k) {
        TopPanelTarget& t = Target(k);
        if (t.stat < 0 || t.kind == 0 || !BrickKindsMatch(t.kind, kind, true) || t.counted >= t.required)
            continue;
        // The count is read from the statistics instead of being raised by one, so a single dot
        // stands for the whole difference: with 4 shown and 7 in the statistics, one dot flies for
        // three items.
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
