/*
 * Moves a content object vertically inside its parent through a small state machine. View
 * callbacks start and end a drag, and Update, called with the frame time in seconds, runs the
 * spring and the fling. A fling feeds its decaying speed back through OnViewDragged, so drags and
 * flings share one routine for moving the content and the scroll bar. Every move depends on
 * Bounds, which fails without content or a parent, and y runs from 0 at the top down to a negative
 * limit.
 */
#include "sources/opal/Animation/controls/SpringScrollerController.h"

#include <algorithm>
#include <cmath>

namespace Opal {

SpringScrollerController::~SpringScrollerController()
{
    Detach();
}

void SpringScrollerController::Attach(OpalAnimation::DisplayObject* panel, OpalAnimation::DisplayObject* scrolled)
{
    if (panel != nullptr)
        if (auto* view = dynamic_cast<ScrollViewWidget*>(panel->FindChildOfType("ScrollView")))
            view->SetViewListener(this);
    content = scrolled;
    scrollbar = panel != nullptr ? dynamic_cast<ScrollbarWidget*>(panel->FindChildOfType("Scrollbar")) : nullptr;
    if (scrollbar != nullptr) {
        scrollbar->SetAutoHide(true);
        scrollbar->SetListener(this);
    }
}

void SpringScrollerController::Detach()
{
    if (scrollbar != nullptr)
        scrollbar->SetListener(nullptr);
    // Back to set-up, so the first Update after another Attach sizes the new scroll bar.
    state = kSetUp;
    content = nullptr;
    scrollbar = nullptr;
    elapsed_ms = 0.0f;
    phase_ms = 0.0f;
    fling_steps = 0;
    fling_speed = 0.0f;
    moved = false;
}

bool SpringScrollerController::Bounds(float& lowest, float& viewport) const
{
    if (content == nullptr || content->GetParent() == nullptr)
        return false;
    viewport = content->GetParent()->GetHeight();
    // A viewport of 300 with content of 1000 gives -700; content shorter than the viewport gives
    // 0, which pins it to the top.
    lowest = viewport - std::max(content->GetHeight(), viewport);
    return true;
}

float SpringScrollerController::Clamp(float y, float lowest)
{
    if (y < lowest)
        return lowest;
    if (y > 0.0f)
        return 0.0f;
    return y;
}

void SpringScrollerController::SyncBar(float y, float lowest, float viewport)
{
    // The content is used below without a test, so callers come here only after Bounds has
    // succeeded.
    if (scrollbar == nullptr)
        return;
    scrollbar->SetMaximum(content->GetHeight());
    // The page shrinks by the overshoot: at y = 30 in a viewport of 300 the bar gets a page of 270
    // and a value of -30.
    scrollbar->SetPageSize(viewport - std::fabs(Clamp(y, lowest) - y));
    scrollbar->SetValue(-y);
}

void SpringScrollerController::OnViewPressed(ScrollViewWidget*, int x, int y)
{
    state = kDragging;
    press_x = static_cast<float>(x);
    press_y = static_cast<float>(y);
    elapsed_ms = 0.0f;
}

void SpringScrollerController::OnViewDragged(ScrollViewWidget*, int, int dy)
{
    float lowest = 0.0f;
    float viewport = 0.0f;
    if (!Bounds(lowest, viewport))
        return;
    const float y = content->GetY();
    const float step = static_cast<float>(dy);
    const float p = y + step;
    float next = 0.0f;
    if (state == kDragging) {
        const float c = Clamp(p, lowest);
        // The band only resists: past one viewport of overshoot (a jump of
        // the pointer gets there in one step) the content stays put rather
        // than moving by more than the pointer does.
        const float f = viewport > 0.1f ? std::max(1.0f - std::fabs(y - c) / viewport, 0.0f) : 0.0f;
        // At y = 30 with a viewport of 300, a drag of 10 has f = 0.9 and moves the content by 8.1
        // to 38.1.
        next = y + f * f * step;
    } else if (state == kFlinging) {
        const float m = Clamp(p, lowest);
        const float overshoot = viewport > 0.1f ? std::fabs(y - m) / viewport : 0.0f;
        const float sign = fling_speed < 0.0f ? -1.0f : 1.0f;
        fling_speed -= sign * 10.0f * overshoot;
        // A fling may run past an end by 30% of the viewport, 90 pixels for a height of 300. Once
        // it is held at that limit y stops changing, moved becomes false and Update turns the
        // fling into a spring.
        next = std::clamp(p, lowest - 0.3f * viewport, 0.3f * viewport);
    } else {
        next = Clamp(p, lowest);
    }
    content->SetY(next);
    moved = std::fabs(y - next) >= 0.01f;
    SyncBar(next, lowest, viewport);
}

void SpringScrollerController::OnViewReleased(ScrollViewWidget*, int, int y)
{
    if (state != kDragging)
        return;
    // Press and release in one update: the gesture took at least that long.
    const float floor = last_update_ms > 0.0f ? last_update_ms : kDefaultUpdateMs;
    const float t = std::max(elapsed_ms, floor);
    // Springing is the default outcome, also for content within bounds, where the next Update
    // finds nothing to correct and goes idle.
    state = kSpringing;
    phase_ms = 0.0f;
    const float distance = static_cast<float>(y) - press_y;
    if (elapsed_ms < kFlingMaxMs && std::fabs(distance) > kFlingMinDistance) {
        fling_steps = kFlingSteps;
        // The speed is in pixels per update: 100 pixels in 200 ms give 100 / 20 * 2 = 10. The sign
        // follows the direction of the gesture.
        fling_speed = distance / (t / 10.0f) * 2.0f;
        // A very long last update can make the speed less than one pixel: 80 pixels over 2000 ms
        // give 0.8, and the content springs instead.
        if (std::trunc(fling_speed) != 0.0f) {
            state = kFlinging;
            phase_ms = 0.0f;
        }
    }
}

void SpringScrollerController::OnScroll(const KString&, float value)
{
    // While the content is dragged, springing or flinging it drives the bar, so values reported by
    // the bar are ignored then; obeying them would make the two work against each other.
    if ((state == kSetUp || state == kIdle) && content != nullptr)
        content->SetY(-value);
}

void SpringScrollerController::OnScrollStart(const KString&)
{
    // Taking hold of the bar ends a running spring or fling, because OnScroll moves the content
    // only once the state is idle.
    if (state == kSpringing || state == kFlinging)
        state = kIdle;
}

void SpringScrollerController::Update(float seconds)
{
    const float ms = seconds * 1000.0f;
    last_update_ms = ms;
    elapsed_ms += ms;
    float lowest = 0.0f;
    float viewport = 0.0f;
    switch (state) {
    case kSpringing: {
        if (!Bounds(lowest, viewport))
            break;
        const float y = content->GetY();
        const float target = Clamp(y, lowest);
        phase_ms = std::clamp(phase_ms + ms, 0.0f, 2.0f);
        if (std::fabs(y - target) < 0.01f) {
            state = kIdle;
            break;
        }
        const float d = target - y;
        // The step is a share of the remaining distance, so the return slows as it nears the end.
        // With d = 100 and an update of 16 ms, phase_ms is capped at 2 and the step is about 0.94
        // * 10 * 100 * 0.016 = 15.
        float step = std::exp(phase_ms * -0.03125f) * 10.0f * d * seconds;
        // Steps this small would creep on for many frames, so the last stretch is covered at once.
        if (std::fabs(step) < 0.01f)
            step = d;
        content->SetY(y + step);
        SyncBar(y + step, lowest, viewport);
        break;
    }
    case kFlinging: {
        phase_ms += ms;
        // Cleared first because OnViewDragged returns without touching it when Bounds fails; the
        // fling then ends instead of running on an old result.
        moved = false;
        const float v = std::exp(phase_ms / -kFlingTimeConstantMs) * fling_speed;
        // Bounded before the conversion so that no speed makes it undefined.
        const int cut = static_cast<int>(std::trunc(std::clamp(v, -kMaxFlingStep, kMaxFlingStep)));
        // The state must still be kFlinging here to select the fling branch, which may also lower
        // fling_speed; that braking takes effect from the next update, as v is already computed.
        OnViewDragged(nullptr, cut, cut);
        if (!moved || std::fabs(v) < 1.0f) {
            phase_ms = 0.0f;
            state = kSpringing;
        }
        // The counter limits a fling to a fixed number of updates, however slowly its speed
        // decays.
        if (fling_steps > 0) {
            --fling_steps;
        } else {
            state = kSpringing;
            phase_ms = 0.0f;
        }
        break;
    }
    case kSetUp:
        if (Bounds(lowest, viewport) && scrollbar != nullptr) {
            scrollbar->SetMaximum(content->GetHeight());
            scrollbar->SetPageSize(viewport);
            scrollbar->SetValue(0.0f);
        }
        state = kIdle;
        break;
    default: break;
    }
}

}  // namespace Opal
