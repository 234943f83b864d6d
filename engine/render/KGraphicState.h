#pragma once

// The drawing state a picture carries and that a texture stage receives:
// colour, blend factors, filtering, wrap mode and the texture piece to bind.

#include <algorithm>
#include <cstdint>

class KTexture;

using KBlendFactor = int32_t;
enum : KBlendFactor {
    K_BLEND_ZERO = 0,
    K_BLEND_ONE = 1,
    K_BLEND_DST_COLOR = 2,
    K_BLEND_ONE_MINUS_DST_COLOR = 3,
    K_BLEND_SRC_ALPHA = 4,
    K_BLEND_ONE_MINUS_SRC_ALPHA = 5,
    K_BLEND_DST_ALPHA = 6,
    K_BLEND_ONE_MINUS_DST_ALPHA = 7,
    K_BLEND_SRC_ALPHA_SATURATE = 8,
    K_BLEND_SRC_COLOR = 9,
    K_BLEND_ONE_MINUS_SRC_COLOR = 10,
};

using KBlendMode = int32_t;
enum : KBlendMode {
    K_BLENDMODE_ADDITIVE = 0,
    K_BLENDMODE_ALPHA = 1,
    K_BLENDMODE_PREMULTIPLIED = 2,
    K_BLENDMODE_ERASE = 3,
    K_BLENDMODE_MULTIPLY = 4,
};

// Wrap-mode bits as the back ends read them: bit 0 repeat, bit 1 mirrored
// repeat, neither clamp.
enum : int32_t {
    K_WRAP_CLAMP = 0,
    K_WRAP_REPEAT = 1,
    K_WRAP_MIRRORED = 2,
};

class KGraphicState {
public:
    KGraphicState() = default;
    KGraphicState(const KGraphicState&) = delete;
    KGraphicState& operator=(const KGraphicState&) = delete;

    virtual ~KGraphicState() = default;
    virtual void setFilter(bool smooth) { m_filter = smooth; }
    virtual void setWrapMode(int32_t mode) { m_wrapMode = mode; }
    // Points the current texture at the piece to bind; nothing in the base.
    virtual void selectTexture() {}

    // Presets of KBlendMode; other values change nothing.
    void setBlendMode(KBlendMode mode);
    void setBlendFactors(KBlendFactor source, KBlendFactor destination)
    {
        m_blendSource = source;
        m_blendDestination = destination;
    }
    // Each component is clamped to 0..1. Inline: batched quads set it once
    // each.
    void setColor(float r, float g, float b, float a)
    {
        m_color[0] = std::clamp(r, 0.0f, 1.0f);
        m_color[1] = std::clamp(g, 0.0f, 1.0f);
        m_color[2] = std::clamp(b, 0.0f, 1.0f);
        m_color[3] = std::clamp(a, 0.0f, 1.0f);
    }
    // Calls other.selectTexture(), then copies its state.
    void copyFrom(KGraphicState& other);
    // Copies the state fields as they are (no texture selection). Inline: a
    // drawing context copies its stages on every saved and restored state.
    void copyStateFrom(const KGraphicState& other)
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

    int32_t m_currentTextureIndex = 0;
    bool m_mipmaps = false;
    float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_wrapMode = K_WRAP_CLAMP;
    KBlendFactor m_blendSource = K_BLEND_SRC_ALPHA;
    KBlendFactor m_blendDestination = K_BLEND_ONE_MINUS_SRC_ALPHA;
    bool m_blend = true;
    bool m_filter = false;
    KTexture* m_currentTexture = nullptr;
};
