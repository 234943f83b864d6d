#pragma once

// Touch-style vertical scrolling of a content object inside its parent (the
// viewport), driven by a ScrollViewWidget: the content follows drags but
// resists being pulled past either end like a rubber band (a step moves it
// by f^2 of the drag, f = 1 - overshoot / viewport height, and not at all
// once the overshoot reaches the viewport height), springs back
// when released out of bounds, flings when released quickly (less than
// 300 ms after the press and more than 70 pixels away; the speed decays
// with a 325 ms time constant and brakes past the ends), and keeps a scroll
// bar in step both ways (the bar drives the content only while idle). The
// press time of a fling is at least one update, so a press and release in
// the same update fling at a finite speed.
//
// The owner keeps the controller alive while the view can call it and calls
// Update every frame. States: 0 set-up pending, 1 dragging, 2 springing
// back, 3 flinging, 4 idle.

#include "sources/opal/Animation/controls/ScrollViewWidget.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"

namespace Opal {

class SpringScrollerController : public ScrollViewListener, public ScrollListener {
public:
    enum State : int { kSetUp = 0, kDragging = 1, kSpringing = 2, kFlinging = 3, kIdle = 4 };
    static constexpr float kFlingMaxMs = 300.0f;
    static constexpr float kFlingMinDistance = 70.0f;
    static constexpr int kFlingSteps = 325;
    static constexpr float kFlingTimeConstantMs = 325.0f;
    // The press time of a fling when no update has run yet.
    static constexpr float kDefaultUpdateMs = 10.0f;
    // The largest step of one fling update, in pixels.
    static constexpr float kMaxFlingStep = 1.0e6f;

    SpringScrollerController() = default;
    SpringScrollerController(const SpringScrollerController&) = delete;
    SpringScrollerController& operator=(const SpringScrollerController&) = delete;
    ~SpringScrollerController() override;

    // The first ScrollView below the panel reports to this controller; the
    // first Scrollbar below it is kept in step (auto-hidden).
    void Attach(OpalAnimation::DisplayObject* panel, OpalAnimation::DisplayObject* scrolled);
    void Detach();
    void Update(float seconds);

    void OnViewPressed(ScrollViewWidget* view, int x, int y) override;
    void OnViewDragged(ScrollViewWidget* view, int dx, int dy) override;
    void OnViewReleased(ScrollViewWidget* view, int x, int y) override;
    void OnScroll(const KString& name, float value) override;
    void OnScrollStart(const KString& name) override;

    int GetState() const { return state; }
    float GetFlingSpeed() const { return fling_speed; }
    int GetFlingSteps() const { return fling_steps; }
    OpalAnimation::DisplayObject* GetContent() const { return content; }
    ScrollbarWidget* GetScrollbar() const { return scrollbar; }

private:
    // The lowest allowed y (never above 0) and the viewport height.
    bool Bounds(float& lowest, float& viewport) const;
    static float Clamp(float y, float lowest);
    void SyncBar(float y, float lowest, float viewport);

    OpalAnimation::DisplayObject* content = nullptr;
    ScrollbarWidget* scrollbar = nullptr;
    int state = kSetUp;
    float press_x = 0.0f;
    float press_y = 0.0f;
    float elapsed_ms = 0.0f;
    float phase_ms = 0.0f;
    int fling_steps = 0;
    float fling_speed = 0.0f;
    bool moved = false;
    // The length of the last update, the least press time of a fling.
    float last_update_ms = 0.0f;
};

}  // namespace Opal
