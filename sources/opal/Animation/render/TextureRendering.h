#pragma once

// What render targets and post effects share when they draw a subtree into
// a texture: the backing scale (texture pixels per game unit) and the
// drawing of an object's children into the texture.

#include "engine/math/Vector.h"

namespace Opal {
class RenderTexture;
}  // namespace Opal

namespace OpalAnimation {

class DisplayObject;

// Updates between refreshes for a rate per second at 60 updates a second:
// 60 and above every update, 30 every second one, 0 or less never by time.
int RefreshIntervalForRate(int rate);
// The rate written for an interval, read back as the same interval.
int RefreshRateForInterval(int interval);

// The whole pixels of a texture for a needed size: false when either side
// is below one pixel, above kMaxTextureSide or not a number (a layout can
// produce any float; no device makes such a texture).
constexpr int kMaxTextureSide = 16384;
bool TexturePixelSize(float neededWidth, float neededHeight, int& width, int& height);

// The screen scale times the device's pixel scale; (0, 0) before the
// application's window exists.
Opal::Vector2 CurrentBackingScale();

// Renders the children of `object` (those behind, then those in front) into
// the texture, scaled by the backing scale, as a scope of rendering into the
// texture. The caller keeps its own drawing out meanwhile.
void DrawChildrenIntoTexture(DisplayObject& object, Opal::RenderTexture* texture, float backingX, float backingY);

}  // namespace OpalAnimation
