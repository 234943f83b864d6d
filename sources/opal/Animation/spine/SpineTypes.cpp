/*
 * Resets and measures the per-slot drawing records, and gives the listener empty default handlers
 * so that a subclass overrides only the events it needs. Bounds do not follow the points by
 * themselves, so ComputeBounds has to run after they change.
 */
#include "sources/opal/Animation/spine/SpineTypes.h"

#include <algorithm>

namespace OpalAnimation {

void SpineSlotPart::Clear()
{
    bounds = Opal::RectF(0.0f, 0.0f, 0.0f, 0.0f);
    points.clear();
    vertices.clear();
    attachmentName.clear();
    texture = nullptr;
    hullCount = 0;
    slotObject = nullptr;
    blendMode = 0;
}

// Points (2,3) and (5,1) give the rectangle (2, 1, 3, 2).
void SpineSlotPart::ComputeBounds()
{
    if (points.empty()) {
        bounds = Opal::RectF(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    float x0 = points[0].x;
    float y0 = points[0].y;
    float x1 = x0;
    float y1 = y0;
    for (const Opal::Vector2& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bounds = Opal::RectF(x0, y0, x1 - x0, y1 - y0);
}

void SpineMovieListener::OnAnimationEvent(SpineMovie*, int, const char*, const SpineEventValues*) {}
void SpineMovieListener::OnAnimationStart(SpineMovie*, int) {}
void SpineMovieListener::OnAnimationEnd(SpineMovie*, int) {}
void SpineMovieListener::OnAnimationComplete(SpineMovie*, int, int) {}

}  // namespace OpalAnimation
