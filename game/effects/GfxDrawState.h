#pragma once

// What an effect changes of the drawing context while it draws (colour,
// colourising, draw mode and blending), saved when made and put back when
// it goes, and a colour matrix pushed for a scope. Unlike a pushed state it leaves the texture stages alone, so
// that it does not end the image batch the layer's effects draw into.

#include "engine/math/Color.h"
#include "sources/opal/graphics/Graphics.h"

class GfxDrawState {
public:
    explicit GfxDrawState(Opal::Graphics& g)
        : m_g(g),
          m_color(g.color),
          m_colorize(g.colorizeImages),
          m_drawMode(g.drawMode),
          m_source(g.blendSource),
          m_destination(g.blendDestination)
    {}
    ~GfxDrawState()
    {
        m_g.color = m_color;
        m_g.colorizeImages = m_colorize;
        m_g.drawMode = m_drawMode;
        m_g.blendSource = m_source;
        m_g.blendDestination = m_destination;
    }
    GfxDrawState(const GfxDrawState&) = delete;
    GfxDrawState& operator=(const GfxDrawState&) = delete;

    // The alpha of the colour when the state was saved.
    float SavedAlpha() const { return m_color.a; }

private:
    Opal::Graphics& m_g;
    Opal::Color m_color;
    bool m_colorize;
    int m_drawMode;
    int m_source;
    int m_destination;
};

// A colour matrix pushed for as long as it lives. It pops only what it
// pushed: without the colour-matrix program, or with it already on top,
// the drawing context pushes nothing.
class GfxColorMatrixScope {
public:
    GfxColorMatrixScope(Opal::Graphics& g, const Opal::ColorMatrix& matrix) : m_g(g), m_count(g.shaderCount)
    {
        g.PushColorMatrix(matrix);
    }
    ~GfxColorMatrixScope()
    {
        if (m_g.shaderCount > m_count)
            m_g.PopShader();
    }
    GfxColorMatrixScope(const GfxColorMatrixScope&) = delete;
    GfxColorMatrixScope& operator=(const GfxColorMatrixScope&) = delete;

private:
    Opal::Graphics& m_g;
    int m_count;
};
