#pragma once

// The cover the fading transitions draw: the whole window plus one pixel on
// every side, in game coordinates, (-ox - 1, -oy - 1, 2 ox + W + 2,
// 2 oy + H + 2) with the screen-scale offsets (ox, oy) and the scaled game
// size (W, H).

#include "engine/math/Rect.h"
#include "engine/math/Color.h"

namespace Opal {
class Graphics;
}

namespace Transitions {

Opal::RectF GetCoverRect();

// Fills the cover rectangle in the colour's r, g, b with the alpha `cover`
// clamped to 0..1, without clipping, and returns that clamped alpha. The
// drawing state is restored afterwards.
float FillCover(Opal::Graphics* graphics, const Opal::Color& colour, float cover);

// The cover clamped to 0..1.
float ClampCover(float cover);

}  // namespace Transitions
