/*
 * Keeps the position inside the step in progress and turns the panel's moves into finished steps,
 * with a fixed and a looping way of treating the ends. The panel calls Advance with a distance;
 * Accumulate first deals with direction and ramp, the fixed kind then tests its edge, and
 * CommitSteps calls back into the panel, which shifts the items' slots. Slots live in the items
 * while the position lives here, so the two must change together. EndDrag moves nothing itself: it
 * picks the direction in which later Advance calls finish or undo the step.
 */
#include "game/carousel/CarouselController.h"

#include <algorithm>

#include "game/carousel/CarouselPanel.h"

namespace {

constexpr float kRampStep = 0.05f;

// Depends on the numeric order of the motion values: those from kMotionCoast to kMotionDrag count
// as moving.
bool IsMoving(int motion)
{
    return motion >= kMotionCoast && motion <= kMotionDrag;
}

}  // namespace

// ---- common part

void CarouselController::Reset()
{
    position = 0.0f;
    last_direction = -1;
    ramp = 0.0f;
}

void CarouselController::Accumulate(float distance, int direction, int motion)
{
    // A coast that follows Reset starts at full ramp; other motions build it up. The test needs
    // the old last_direction, so it must stay ahead of the assignment below.
    if (last_direction == -1 && motion == kMotionCoast)
        ramp = 1.0f;
    if (last_direction != -1 && direction != last_direction) {
        panel->ReverseStep();
        // Mirrors the position because the slots were just swapped, which leaves each item where
        // it is: 0.3 of the way from slot 2 to 3 becomes 0.7 of the way from 3 to 2. A ramp
        // negated from 1 takes about 20 calls to climb back to 0, and until then the items drift
        // on the old way.
        position = 1.0f - position;
        // A drag follows the pointer; other motions keep their momentum
        // through the turn.
        if (motion != kMotionDrag)
            ramp = -ramp;
    }
    ramp = std::clamp(ramp + kRampStep, -1.0f, 1.0f);
    last_direction = direction;
    position += ramp * distance;
}

void CarouselController::CommitSteps(int direction, int motion)
{
    // CommitStep may stop the panel, which resets the position to 0.
    while (IsMoving(motion) && position >= 1.0f) {
        // The loop condition cannot notice a stop, since motion is a copy taken before it. Without
        // the break the freshly reset position would drop to -1.
        if (!panel->CommitStep())
            break;
        // The surplus carries over: a position of 2.3 commits two steps and leaves 0.3 of the
        // third.
        position -= 1.0f;
        panel->BeginStep(direction);
    }
}

// ---- fixed

std::unique_ptr<CarouselController> FixedCarouselController::MakeFor(CarouselPanel* owner) const
{
    return std::make_unique<FixedCarouselController>(owner);
}

bool FixedCarouselController::IsPastEdge(int direction) const
{
    const auto& items = panel->GetItems();
    if (items.empty())
        return false;
    const int middle = panel->GetMiddleSlot();
    return (items.front()->GetSlot() == middle && direction == 1) ||
           (items.back()->GetSlot() == middle && direction == 0);
}

bool FixedCarouselController::Advance(float distance, int direction, int motion)
{
    if (motion == kMotionRest)
        return false;
    Accumulate(distance, direction, motion);
    // Tested after Accumulate, because a reversal there swaps the slots that this test reads.
    const bool pastEdge = IsPastEdge(direction);
    if (pastEdge) {
        // Only the panel's direction turns here. The slots follow in the next Accumulate, which
        // mirrors the position from 1.1 to -0.1.
        if (motion == kMotionCoast && position >= kEdgeOvershoot) {
            panel->SetDirection(1 - panel->GetDirection());
            panel->SetSpeed(panel->GetSpeed() * kEdgeSpeedKept);
        }
        // A drag past the edge follows the pointer; its release settles back.
        if (motion != kMotionDrag)
            position = std::clamp(position, 0.0f, kEdgeOvershoot);
        return true;
    }
    CommitSteps(direction, motion);
    return true;
}

int FixedCarouselController::EndDrag(int direction, int motion)
{
    const auto& items = panel->GetItems();
    const int middle = panel->GetMiddleSlot();
    // With no items both ends count as the middle slot, so front() and back() are not touched.
    const int firstSlot = items.empty() ? middle : items.front()->GetSlot();
    const int lastSlot = items.empty() ? middle : items.back()->GetSlot();
    int settle = direction;
    if (IsPastEdge(direction) || position < kUndoBelow) {
        if ((firstSlot == middle && direction == 1) || !CanMove(1))
            settle = 0;
        else if ((lastSlot == middle && direction == 0) || !CanMove(0))
            settle = 1;
        else if (position < 0.0f)
            settle = direction;
        else
            settle = 1 - direction;
        // Turning back negates the ramp in the next Accumulate; with the drag's ramp kept, the
        // items would first run on the dragged way.
        if (motion == kMotionDrag)
            ramp = 0.0f;
    } else {
        if (firstSlot >= middle && direction == 1)
            settle = 0;
        else if (lastSlot <= middle && direction == 0)
            settle = 1;
    }
    panel->SetDirection(settle);
    return kMotionSettle;
}

bool FixedCarouselController::CanMove(int direction)
{
    const auto& items = panel->GetItems();
    if (items.empty())
        return false;
    const int middle = panel->GetMiddleSlot();
    if (direction == 1)
        return items.front()->GetSlot() < middle;
    return items.back()->GetSlot() > middle;
}

// Less strict than CanMove: a step may begin with the end item already in the middle, which gives
// the pull past the edge, while a fling needs an item still waiting on that side.
bool FixedCarouselController::PrepareStep(int direction)
{
    const auto& items = panel->GetItems();
    if (items.empty())
        return false;
    const int middle = panel->GetMiddleSlot();
    if (direction == 1)
        return items.front()->GetSlot() <= middle;
    return items.back()->GetSlot() >= middle;
}

// ---- looping

std::unique_ptr<CarouselController> LoopingCarouselController::MakeFor(CarouselPanel* owner) const
{
    return std::make_unique<LoopingCarouselController>(owner);
}

bool LoopingCarouselController::Wraps() const
{
    return panel->GetItemCount() > panel->GetItemsShown();
}

bool LoopingCarouselController::Advance(float distance, int direction, int motion)
{
    if (!Wraps())
        return FixedCarouselController::Advance(distance, direction, motion);
    if (motion == kMotionRest)
        return false;
    Accumulate(distance, direction, motion);
    CommitSteps(direction, motion);
    return true;
}

int LoopingCarouselController::EndDrag(int direction, int motion)
{
    if (!Wraps())
        return FixedCarouselController::EndDrag(direction, motion);
    int settle = direction;
    if (position < kUndoBelow) {
        settle = 1 - direction;
        if (motion == kMotionDrag)
            ramp = 0.0f;
    }
    panel->SetDirection(settle);
    return kMotionSettle;
}

bool LoopingCarouselController::CanMove(int direction)
{
    if (!Wraps())
        return FixedCarouselController::CanMove(direction);
    return true;
}

bool LoopingCarouselController::PrepareStep(int direction)
{
    if (!Wraps())
        return FixedCarouselController::PrepareStep(direction);
    // Items that would leave one side re-enter from the hidden slot of the other.
    const int count = panel->GetItemCount();
    const int shown = panel->GetItemsShown();
    // With 5 items and 3 shown, heading left moves an item from slot -2 to 3, so its step ends at
    // 2; heading right moves one from slot 4 to -1, so its step ends at 0. A second call for the
    // same direction changes nothing more, which matters because CenterItem and MouseDrag call
    // this before BeginStep calls it again.
    for (CarouselItem* item : panel->GetItems()) {
        const int slot = item->GetSlot();
        if (direction == 0 && slot - 1 < shown - count)
            item->SetSlot(slot + count);
        else if (direction == 1 && slot + 1 >= count)
            item->SetSlot(slot - count);
    }
    return true;
}
