/*
 * Turns refresh rates into update intervals and back, checks and truncates a measured size to
 * whole texture pixels, and draws a display object's children into a texture at the screen's
 * scale.
 */
#include "sources/opal/Animation/render/TextureRendering.h"

#include <algorithm>

#include "engine/math/Matrix4.h"
#include "engine/math/Transform.h"
#include "engine/render/KRenderSystem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/shell/AppServices.h"

namespace OpalAnimation {

int RefreshIntervalForRate(int rate)
{
    // Integer division rounds the interval down: a rate of 25 gives 2. A rate of 120 would give 0,
    // which stands for no timed refresh, so it is raised to 1.
    return rate >= 1 ? std::max(1, 60 / rate) : 0;
}

int RefreshRateForInterval(int interval)
{
    return interval > 0 ? 60 / interval : 0;
}

bool TexturePixelSize(float neededWidth, float neededHeight, int& width, int& height)
{
    // The negated test also catches NaN, for which a plain side < 1 would be false.
    const auto tooSmall = [](float side) { return !(side >= 1.0f); };
    if (tooSmall(neededWidth) || tooSmall(neededHeight))
        return false;  // an empty or unlaid object: nothing to render into
    // Truncation follows, so 16384.9 passes and becomes 16384, while 16385 and infinity are
    // refused. This keeps the casts below within int range.
    const auto tooLarge = [](float side) { return side >= float(kMaxTextureSide + 1); };
    if (tooLarge(neededWidth) || tooLarge(neededHeight)) {
        Opal::LogPrintf(
            "TextureRendering: a texture of %.0fx%.0f is refused (at most %d pixels a side); the children "
            "are drawn directly",
            neededWidth, neededHeight, kMaxTextureSide);
        return false;
    }
    width = static_cast<int>(neededWidth);
    height = static_cast<int>(neededHeight);
    return true;
}

Opal::Vector2 CurrentBackingScale()
{
    Opal::Matrix4 screen;
    float pixelScale = 1.0f;
    if (Opal::AppServices* app = Opal::GetAppServices()) {
        app->UpdateScreenScale(&screen, false);
        if (KRenderSystem* device = app->GetRenderSystem())
            pixelScale = device->getPixelScale();
    }
    return Opal::Vector2(screen.m[0] * pixelScale, screen.m[5] * pixelScale);
}

void DrawChildrenIntoTexture(DisplayObject& object, Opal::RenderTexture* texture, float backingX, float backingY)
{
    // The target stays bound until the function returns, so both passes land in the texture. Each
    // pass has its own pushed state, so the first cannot alter the second.
    Opal::AutoRTTContext target(texture);
    Opal::Graphics g(Opal::Transform(0.0f, 0.0f, backingX, backingY));
    g.PushState();
    object.DrawChildren(&g, true);
    g.PopState();
    g.PushState();
    object.DrawChildren(&g, false);
    g.PopState();
}

}  // namespace OpalAnimation
