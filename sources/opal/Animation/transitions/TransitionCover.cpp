/*
 * Fills the whole screen, borders included, with one colour at a given strength. FillCover clamps
 * the strength, paints the rectangle between a state push and pop, and returns the alpha.
 */
#include "sources/opal/Animation/transitions/TransitionCover.h"

#include <algorithm>

#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/graphics/Graphics.h"

namespace Transitions {

Opal::RectF GetCoverRect()
{
    const Opal::ScreenScale& s = Opal::GetScreenScale();
    // Offsets of 100 and 0 around an 800 x 600 game give (-101, -1, 1002, 602), one unit beyond
    // each edge.
    return Opal::RectF(-s.offsetX - 1.0f, -s.offsetY - 1.0f, 2.0f * s.offsetX + s.gameWidth + 2.0f,
                       2.0f * s.offsetY + s.gameHeight + 2.0f);
}

float ClampCover(float cover)
{
    return std::clamp(cover, 0.0f, 1.0f);
}

// The colour's own alpha is ignored, and without a context the clamped value is still returned.
float FillCover(Opal::Graphics* graphics, const Opal::Color& colour, float cover)
{
    const float alpha = ClampCover(cover);
    if (graphics == nullptr)
        return alpha;
    graphics->PushState();
    graphics->SetColor(Opal::Color(colour.r, colour.g, colour.b, alpha));
    graphics->ClearClipRect();
    const Opal::RectF rect = GetCoverRect();
    graphics->FillRect(rect.x, rect.y, rect.width, rect.height);
    graphics->PopState();
    return alpha;
}

}  // namespace Transitions
