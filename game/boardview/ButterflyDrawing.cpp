/*
 * Draws a butterfly as five parts around one hovering centre, all driven by a single beat value
 * taken from the wings' clock. The beat sets the wings' width, their distance from the body and
 * their shade. The wings' state is only read here, so their owner must advance it between frames.
 */
#include "game/boardview/ButterflyDrawing.h"

#include "engine/math/FastMath.h"
#include "game/board/ButterflyWings.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

void DrawButterfly(Opal::Graphics& g, const ButterflyPictures& pictures, const ButterflyWings& wings,
                   const Opal::Transform& local, Opal::Vector2 position)
{
    const float clock = wings.GetClock();
    const float amplitude = wings.GetAmplitude();
    const float c = 2.0f * FastCos(clock / 3.0f) * wings.GetSwing();
    const float s = FastSin(clock - c);
    // The width runs from 1 - 2 x amplitude to 1: with amplitude 0.4 it goes from 0.2 to 1.
    const float wingX = amplitude * s + (1.0f - amplitude);
    const float wingY = 0.98f - 0.02f * s;
    // Half the scaled width less 1 makes the wings overlap at the middle: a picture 60 wide at
    // wingX 0.5 is 30 wide and sits 14 out, so its inner side passes the centre by 1.
    const float offset = pictures.wing ? float(pictures.wing->GetWidth()) * 0.5f * wingX - 1.0f : 0.0f;
    const Opal::Vector2 at = position + Opal::Vector2(wings.GetHoverX(), wings.GetHoverY());
    auto part = [&](Opal::Image* image, float dx, float sx, float sy) {
        if (!image)
            return;
        Opal::Transform p;
        p.Scale(sx, sy);
        g.DrawImageTransformed(image, p * local, at.x + dx, at.y, true);
    };
    // A wing folded to nothing has no shadow scale to speak of.
    const float shadowX = wingX != 0.0f ? 1.0f + 0.02f / wingX : 1.0f;
    part(pictures.shadow, -offset, shadowX, 1.0f);
    // A negative horizontal scale mirrors the picture.
    part(pictures.shadow, offset, -shadowX, 1.0f);
    part(pictures.body, 0.0f, 1.0f, 1.0f);
    const Opal::Color saved = g.color;
    const bool colourised = g.colorizeImages;
    g.SetColorizeImages(true);
    const float shade = 1.0f - 0.07f * (1.0f - s);
    g.SetColor(Opal::Color(shade, shade, shade, saved.a));
    part(pictures.wing, -offset, wingX, wingY);
    part(pictures.wing, offset, -wingX, wingY);
    g.SetColorizeImages(colourised);
    g.SetColor(saved);
}
