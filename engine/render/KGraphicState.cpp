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
    other.selectTexture();
    copyStateFrom(other);
}

void KGraphicState::copyStateFrom(const KGraphicState& other)
{
    m_mipmaps = other.m_mipmaps;
    for (int c = 0; c < 4; ++c)
        m_color[c] = other.m_color[c];
    m_filter = other.m_filter;
    m_wrapMode = other.m_wrapMode;
    m_blendSource = other.m_blendSource;
    m_blendDestination = other.m_blendDestination;
    m_blend = other.m_blend;
    m_currentTextureIndex = other.m_currentTextureIndex;
    m_currentTexture = other.m_currentTexture;
}
