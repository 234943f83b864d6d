#include "sources/opal/app/ScreenScale.h"

#include <cmath>

namespace Opal {

namespace {

ScreenScale g_scale;

void Fit(int mode, float w, float h, float gw, float gh, ScreenScale& s)
{
    const float windowAspect = w / h;
    const float gameAspect = gw / gh;
    if (windowAspect > gameAspect + 0.01f) {
        s.scaleX = s.scaleY = h / gh;
        if (mode == kScaleFitExtendWidth)
            s.gameWidth = std::ceil(gh * w / h);
        else
            s.offsetX = std::ceil((w - s.scaleX * gw) * 0.5f);
    } else if (windowAspect < gameAspect - 0.01f) {
        s.scaleX = s.scaleY = w / gw;
        if (mode == kScaleFitExtendHeight)
            s.gameHeight = std::ceil(gw * h / w);
        else
            s.offsetY = std::ceil((h - s.scaleX * gh) * 0.5f);
    } else {
        s.scaleX = w / gw;
        s.scaleY = h / gh;
        s.stretchedByDefault = true;
    }
}

}  // namespace

ScreenScale ComputeScreenScale(int mode, float w, float h, float gw, float gh)
{
    ScreenScale s;
    s.gameWidth = 0.0f;
    s.gameHeight = 0.0f;
    if (w <= 0.0f || h <= 0.0f || gw <= 0.0f || gh <= 0.0f)
        return s;
    s.gameWidth = gw;
    s.gameHeight = gh;
    switch (mode) {
    case kScaleWindowPixels:
        s.gameWidth = w;
        s.gameHeight = h;
        break;
    case kScaleFit:
    case kScaleFitExtendWidth:
    case kScaleFitExtendHeight: Fit(mode, w, h, gw, gh, s); break;
    case kScaleFill:
        if (gw > gh) {
            s.scaleX = s.scaleY = h / gh;
            s.gameWidth = std::ceil(gh * w / h);
        } else {
            s.scaleX = s.scaleY = w / gw;
            s.gameHeight = std::ceil(gw * h / w);
        }
        break;
    case kScaleStretch:
        s.scaleX = w / gw;
        s.scaleY = h / gh;
        break;
    default: break;
    }
    return s;
}

LetterboxBars ComputeLetterboxBars(const ScreenScale& s, float gw, float gh)
{
    // The offsets are window pixels and the bars are drawn in game units, so
    // an offset is divided by the scale. Each bar meets the picture's edge
    // and is as deep as the offset: the gap on the far side is never deeper,
    // the offset being rounded up.
    LetterboxBars bars;
    if (s.offsetX > 0.0f && s.scaleX > 0.0f) {
        const float a = s.offsetX / s.scaleX;
        bars.first = RectF(-a, 0.0f, a, gh);
        bars.second = RectF(gw, 0.0f, a, gh);
    } else if (s.offsetY > 0.0f && s.scaleY > 0.0f) {
        const float d = s.offsetY / s.scaleY;
        bars.first = RectF(0.0f, -d, gw, d);
        bars.second = RectF(0.0f, gh, gw, d);
    }
    return bars;
}

const ScreenScale& GetScreenScale()
{
    return g_scale;
}

void SetScreenScale(const ScreenScale& scale)
{
    g_scale = scale;
}

}  // namespace Opal
