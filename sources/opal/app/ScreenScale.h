#pragma once

// How the game's design size maps onto the window: window = game x scale +
// offset. The six values are process-wide; the application object writes
// them on the main thread between frames (OpalAppBase::UpdateScreenScale),
// and drawing, input mapping, layouts and widgets read them.
//
// Modes: 0 the game uses the window's pixels; 1 fit with bars on either axis;
// 2 fill the shorter design axis, extend the other; 3 fit, a wider window
// extends the width; 4 fit, a taller window extends the height; 5 stretch.

#include "engine/math/Rect.h"

namespace Opal {

enum ScreenScaleMode : int {
    kScaleWindowPixels = 0,
    kScaleFit = 1,
    kScaleFill = 2,
    kScaleFitExtendWidth = 3,
    kScaleFitExtendHeight = 4,
    kScaleStretch = 5,
};

struct ScreenScale {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;  // window pixels
    float offsetY = 0.0f;
    float gameWidth = 0.0f;  // the scaled game size layouts use
    float gameHeight = 0.0f;
    // Window and game aspects within 0.01: stretched a little instead.
    bool stretchedByDefault = false;
};

// The values for a window of windowWidth x windowHeight and a game of
// gameWidth x gameHeight.
ScreenScale ComputeScreenScale(int mode, float windowWidth, float windowHeight, float gameWidth, float gameHeight);

// The two letterbox bars in game coordinates: they fill the window outside
// the picture up to its edges, and are both empty without an offset.
struct LetterboxBars {
    RectF first;
    RectF second;
};
LetterboxBars ComputeLetterboxBars(const ScreenScale& scale, float gameWidth, float gameHeight);

// The process-wide values.
const ScreenScale& GetScreenScale();
void SetScreenScale(const ScreenScale& scale);

}  // namespace Opal
