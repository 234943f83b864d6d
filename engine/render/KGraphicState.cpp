/*
 * Turns blend presets into factor pairs and copies one picture's drawing state into another.
 */
#include "engine/render/KGraphicState.h"

void KGraphicState::setBlendMode(KBlendMode mode)
{
    switch (mode) {
    case K_BLENDMODE_ADDITIVE: setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE); break;
    case K_BLENDMODE_ALPHA: setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA); break;
    case K_BLENDMODE_PREMULTIPLIED: setBlendFactors(K_BLEND_ONE, K_BLEND_ONE_MINUS_SRC_ALPHA); break;
    case K_BLENDMODE_ERASE: setBlendFactors(K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA); break;
    case K_BLENDMODE_MULTIPLY: setBlendFactors(K_BLEND_ZERO, K_BLEND_SRC_COLOR); break;
    default: break;
    }
}

void KGraphicState::copyFrom(KGraphicState& other)
{
    // Must come first: the selection may change the source's m_currentTexture, which the copy then
    // takes, so the source cannot be const.
    other.selectTexture();
    copyStateFrom(other);
}
