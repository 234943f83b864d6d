/*
 * Keeps the bars computed by the last Layout and paints them black. Draw looks at the current
 * offsets only to decide whether to paint, so Layout must run again after the screen scale
 * changes.
 */
#include "sources/opal/app/ScreenFrame.h"

#include "sources/opal/graphics/Graphics.h"

namespace Opal {

void ScreenFrameBlack::Layout(float gameWidth, float gameHeight)
{
    m_bars = ComputeLetterboxBars(GetScreenScale(), gameWidth, gameHeight);
}

void ScreenFrameBlack::Draw(Graphics* graphics)
{
    const ScreenScale& s = GetScreenScale();
    if (graphics == nullptr || (s.offsetX <= 0.0f && s.offsetY <= 0.0f))
        return;
    graphics->PushState();
    // The first bar starts at a negative x or y, outside the game area, where a remaining clip
    // could cut it off.
    graphics->ClearClipRect();
    graphics->SetColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
    graphics->FillRect(m_bars.first.x, m_bars.first.y, m_bars.first.width, m_bars.first.height);
    graphics->FillRect(m_bars.second.x, m_bars.second.y, m_bars.second.width, m_bars.second.height);
    graphics->PopState();
}

}  // namespace Opal
