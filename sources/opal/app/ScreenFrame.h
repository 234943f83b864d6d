#pragma once

// A frame drawn around the game area. ScreenFrameBlack fills the letterbox
// bars of the current screen scale with opaque black.

#include "sources/opal/app/ScreenScale.h"

namespace Opal {

class Graphics;

class ScreenFrame {
public:
    virtual ~ScreenFrame() = default;
    virtual void Draw(Graphics*) {}
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual bool IsVisible() const { return m_visible; }
    // Recomputes the frame from the current screen scale and game size.
    virtual void Layout(float, float) {}

private:
    bool m_visible = true;
};

class ScreenFrameBlack : public ScreenFrame {
public:
    void Draw(Graphics* graphics) override;
    void Layout(float gameWidth, float gameHeight) override;
    const LetterboxBars& GetBars() const { return m_bars; }

private:
    LetterboxBars m_bars;
};

}  // namespace Opal
