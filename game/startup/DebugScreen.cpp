/*
 * Cuts six pieces out of one border picture and draws them around three plain squares over the
 * layout, with each offset derived from the picture's width. Without that picture only the layout
 * shows.
 */
#include "game/startup/DebugScreen.h"

#include "engine/window/KWindowEvent.h"
#include "engine/math/Color.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

void DebugScreen::OnInit()
{
    OpenFile("screens/debug/layout");
    LoadLibrary(false);
    InitAll();
}

void DebugScreen::OnCleanup()
{
    RemoveAllChildren(true);
    ResetLibrary();
}

void DebugScreen::Draw(Opal::Graphics* graphics)
{
    ScreenWidgetStretch::Draw(graphics);
    Opal::SharedItem<Opal::Image> border = GetImage("BORDER");
    Opal::Image* image = border.Get();
    if (graphics == nullptr || image == nullptr)
        return;
    // Sizes follow the picture: a width of 110 gives b = 20 and corner pieces of 12 by 12.
    const float b = static_cast<float>(image->GetWidth()) / 5.5f;
    struct Part {
        float sx, sy, sw, sh, x, y;
    };
    // Each row is a source rectangle, then the target's top left corner. Left and right pieces
    // meet at x = 100; with b = 20 the left ones start at 88, the lower corners at y = 140.
    const Part parts[] = {
        {0.4f * b, 0.4f * b, 0.6f * b, 0.6f * b, 100 - 0.6f * b, 100 - 0.6f * b},
        {3 * b, 0.4f * b, 0.6f * b, 0.6f * b, 100, 100 - 0.6f * b},
        {0.4f * b, 3 * b, 0.6f * b, 0.6f * b, 100 - 0.6f * b, 100 + 2 * b},
        {3 * b, 3 * b, 0.6f * b, 0.6f * b, 100, 100 + 2 * b},
        {0.4f * b, b, 0.6f * b, b, 100 - 0.6f * b, 100 + 0.5f * b},
        {3 * b, b, 0.6f * b, b, 100, 100 + 0.5f * b},
    };
    for (const Part& p : parts)
        graphics->DrawImageRect(image, p.x, p.y, Opal::RectF(p.sx, p.sy, p.sw, p.sh));
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    for (float y : {100 - 0.5f * b, 100 + 0.5f * b, 100 + 1.5f * b})
        graphics->DrawRect(100 - 0.5f * b, y, b, b);
}

void DebugScreen::KeyDown(int keyCode)
{
    if (keyCode == K_VK_ESCAPE)
        (void)ReplaceWith("MainMenu");
}

void DebugScreen::MouseDown(int, int, int, int)
{
    SetTime(0.0f);
}
