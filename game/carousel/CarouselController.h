#pragma once

// What a carousel (CarouselPanel.h) does at the ends of its item list. The
// panel moves in one-slot steps; the controller keeps the position inside the
// current step (0 at the slots, 1 one step done), commits finished steps and
// decides whether a step may begin.
//
// - FixedCarouselController stops at the first and the last item with an
//   elastic bounce: a step past the edge is begun but never committed, a fling
//   stops at 1.1 of that step, turns round and loses 40 % of its speed, and
//   the end of a drag settles back.
// - LoopingCarouselController wraps the items round: an item that would leave
//   one side re-enters at the hidden slot of the other. Wrapping needs more
//   items than shown slots (with fewer, the item leaving one side would jump
//   into view on the other, every step); until there are more, it stops at
//   its ends as a fixed carousel does.
//
// Directions: 1 the items move right, 0 they move left, -1 none. Motions are
// the panel's CarouselMotion values. The panel owns its controller; the
// controller borrows the panel.

#include <memory>

class CarouselPanel;

class CarouselController {
public:
    explicit CarouselController(CarouselPanel* owner) : panel(owner) {}
    virtual ~CarouselController() = default;
    CarouselController(const CarouselController&) = delete;
    CarouselController& operator=(const CarouselController&) = delete;

    // A new reset controller of the same kind for another panel.
    virtual std::unique_ptr<CarouselController> MakeFor(CarouselPanel* owner) const = 0;
    virtual bool IsLooping() const = 0;

    // Moves the position by `distance` slots in `direction`, committing the
    // steps it completes; false when nothing moves (the panel rests).
    virtual bool Advance(float distance, int direction, int motion) = 0;
    // Position 0, no last direction, no ramp.
    virtual void Reset();
    // The end of a drag or of a fling: sets the panel's settling direction
    // and answers the new motion (settling).
    virtual int EndDrag(int direction, int motion) = 0;
    // Whether a fling in that direction may start.
    virtual bool CanMove(int direction) { return (void)direction, true; }
    // Whether a step in that direction may begin (the looping controller
    // wraps the slots here first).
    virtual bool PrepareStep(int direction) { return (void)direction, true; }

    float GetPosition() const { return position; }
    float GetRamp() const { return ramp; }
    int GetLastDirection() const { return last_direction; }

    // How far past the edge a fling may carry the fixed carousel, and what it
    // keeps of its speed when it turns there.
    static constexpr float kEdgeOvershoot = 1.1f;
    static constexpr float kEdgeSpeedKept = 0.6f;
    // A release less than this far into a step undoes the step.
    static constexpr float kUndoBelow = 0.4f;

protected:
    // The common part of Advance: a change of direction reverses the step in
    // progress, the ramp grows by 0.05 per call up to 1 and scales the move.
    void Accumulate(float distance, int direction, int motion);
    // Commits every step the position completed while the panel moves.
    void CommitSteps(int direction, int motion);

    CarouselPanel* panel;
    float position = 0.0f;
    int last_direction = -1;
    float ramp = 0.0f;
};

class FixedCarouselController : public CarouselController {
public:
    using CarouselController::CarouselController;

    std::unique_ptr<CarouselController> MakeFor(CarouselPanel* owner) const override;
    bool IsLooping() const override { return false; }
    bool Advance(float distance, int direction, int motion) override;
    int EndDrag(int direction, int motion) override;
    bool CanMove(int direction) override;
    bool PrepareStep(int direction) override;

    // The first item sits in the middle slot heading right, or the last one
    // heading left.
    bool IsPastEdge(int direction) const;
};

class LoopingCarouselController : public FixedCarouselController {
public:
    using FixedCarouselController::FixedCarouselController;

    std::unique_ptr<CarouselController> MakeFor(CarouselPanel* owner) const override;
    bool IsLooping() const override { return true; }
    bool Advance(float distance, int direction, int motion) override;
    int EndDrag(int direction, int motion) override;
    bool CanMove(int direction) override;
    bool PrepareStep(int direction) override;

    // More items than shown slots: the carousel wraps.
    bool Wraps() const;
};
