#pragma once

// How a butterfly brick is drawn from its three pictures and its wings'
// state: the shadow twice (mirrored), the body, then the two wings (one
// mirrored), folding with the beat and darkening by up to 14 % as they
// fold, all offset by the hover jitter. Shared by the board's painter and
// MatchBrickRendererButterfly.

#include "engine/math/Transform.h"
#include "engine/math/Vector.h"

class ButterflyWings;

namespace Opal {
class Graphics;
class Image;
}  // namespace Opal

struct ButterflyPictures {
    Opal::Image* body = nullptr;
    Opal::Image* wing = nullptr;
    Opal::Image* shadow = nullptr;
};

// `local` turns and scales the butterfly about `position`; the colour's
// alpha is kept, its colour is set for the wings and restored after.
void DrawButterfly(Opal::Graphics& g, const ButterflyPictures& pictures, const ButterflyWings& wings,
                   const Opal::Transform& local, Opal::Vector2 position);
