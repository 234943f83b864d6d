// Changes of the limit: a skull group or an escaping butterfly flies to the
// move counter (or from it), and the limit changes as the flight lands (or
// leaves).

#include "game/toppanel/TopPanel.h"

#include "game/board/MatchBrick.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"
#include "game/match/LimitChange.h"
#include "game/matchview/GameMatchView.h"
#include "game/toppanel/TopPanelParts.h"

using TopPanelParts::DotTime;
using TopPanelParts::WingClock;

namespace {

constexpr int kSkullKind = BrickKind::Skull;

}  // namespace

// Only skull groups touch the limit here; their size decides whether the change is shown as good
// or bad.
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

// Builds one closure that changes the limit and hangs it on a single flight callback, so the limit
// changes once however many dots fly. If no effect can carry that flight, Launch runs the closure
// at once.
void TopPanel::ShowLimitChange(int column, int row, int32_t kind, int groupSize)
{
    GameMatchView* view = View();
    if (view == nullptr)
        return;
    const Opal::Vector2 at = CellPoint(column, row);
    // A skull group of 3 or fewer is bad and one of 4 or more is good. This picks the direction,
    // effect and sound; the amount comes from LimitChange.
    const bool bad = groupSize <= 3;
    const bool skull = kind == kSkullKind;
    // The amount is worked out when the closure runs, from the moves or seconds left at that
    // moment and not at the collapse. In relaxed mode 2 the flight is still seen but the limit
    // stays as it is.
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
            // Only the first of the five dots carries the change. Bad dots leave the counter, so
            // it applies as the dot starts; good dots head for the counter, so it applies on
            // landing.
            if (i == 0)
                (bad ? flight.onStart : flight.onArrival) = change;
            Launch(Factory().FlyBonusFluid(flight), flight);
        }
        Pyro(bad ? "skull_bad" : "skull_good", at);
        Sound(bad ? "GAME_SKULL_BAD" : "GAME_SKULL_GOOD");
    } else {
        // Read before Remove, because WingClock looks at the brick on the cell and gives 0 for
        // anything but a butterfly.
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
