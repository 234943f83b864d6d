/*
 * Holds, releases and paints a brick for an effect. Each call asks Get() first, so a brick whose
 * board is gone makes it do nothing.
 */
#include "game/effects/GfxBrickRef.h"

#include "game/board/BrickPainter.h"
#include "game/board/MatchBrick.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxLayer.h"
#include "sources/opal/graphics/Graphics.h"

GfxBrickRef::GfxBrickRef(MatchBrick& brick) : m_brick(&brick), m_life(brick.GetLife()) {}

void GfxBrickRef::Hold() const
{
    if (MatchBrick* b = Get())
        b->SetSettled(true);
}

void GfxBrickRef::Release() const
{
    if (MatchBrick* b = Get())
        b->SetSettled(false);
}

void GfxBrickRef::Draw(const GfxLayer* layer, Opal::Graphics* g, Opal::Vector2 position, float angle, float scaleX,
                       float scaleY, float alpha) const
{
    const MatchBrick* b = Get();
    const BrickPainter* painter = layer ? layer->GetBrickPainter() : nullptr;
    // Written as a negated test so that a NaN alpha is turned away along with zero and negative
    // ones.
    if (!b || !painter || !g || !(alpha > 0.0f))
        return;
    // Puts the colour and the colourising back on return, so the caller can go on drawing with its
    // own.
    const GfxDrawState saved(*g);
    g->SetColorizeImages(true);
    g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, alpha));
    painter->PaintBrick(*g, *b, position, angle, scaleX, scaleY, -1);
}
