#pragma once

// Pictures that move on a mesh grid (MeshGridSurface): once per frame an
// effect writes every control point as a closed-form function of time and
// grid position, so that a still picture waves like a flag, ripples like
// water, bulges under a lens or sways like a curtain. Every update writes
// absolute offsets from the rest grid, so no error accumulates and the look
// depends only on the time (and, for Jello, on the touch's energy left).
//
// Ten effects, chosen by name (ASCII case-insensitively; any other name is
// "Default"): "Default" (still), "Twist", "Jello", "Candle", "WaveFlag",
// "Water", "Lens", "Sideways", "Ripples", "Curtain". The owner creates one,
// lets it read its element (ParseDOM), sets the grid size, then the picture
// (SetImage), and updates it with its running time before drawing it.
//
// Numbers from documents that are not finite keep their defaults; grid sides
// are capped (GfxLimits::kMaxGridSide). Sines, cosines, roots and powers are
// taken in double precision.

#include <memory>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/system/KString.h"
#include "game/effects/MeshGridSurface.h"

namespace Opal {
class DOMNodeIterator;
class Graphics;
class Image;
}  // namespace Opal

class MeshEffect {
public:
    MeshEffect();
    virtual ~MeshEffect();
    MeshEffect& operator=(const MeshEffect&) = delete;

    // The effect of that name with a 1 x 1 grid.
    static std::unique_ptr<MeshEffect> Create(const KString& name);

    virtual std::unique_ptr<MeshEffect> Clone() const = 0;
    // A point of the picture was touched (surface pixels).
    virtual void Touch(int /*x*/, int /*y*/) {}
    // `t`: the owner's running time in seconds.
    virtual void Update(float t) = 0;
    // The picture through the grid, then, when asked, every cell's outline
    // in the graphics' colour.
    virtual void Draw(Opal::Graphics& g, bool drawGrid);
    // The same size again changes nothing; another resizes the grid, every
    // point back to 0 and white. Sides below 0 count as 0, above the cap as
    // the cap.
    virtual void SetGridSize(int cols, int rows);
    // Borrowed: the picture must outlive the effect's use of it. Derives the
    // cell size and the rest grid from it.
    virtual void SetImage(Opal::Image* image);
    // The effect's own attributes of the element; none by default.
    virtual void ParseDOM(const Opal::DOMNodeIterator& /*node*/) {}

    int GetCols() const { return m_cols; }
    int GetRows() const { return m_rows; }
    MeshGridSurface& GetSurface() { return *m_surface; }
    const MeshGridSurface& GetSurface() const { return *m_surface; }

protected:
    // Copies the grid size onto a new surface without a picture.
    MeshEffect(const MeshEffect& other);

    // The point's rest position plus (x, y).
    void Offset(int j, int i, float x, float y) { m_surface->SetPoint(j, i, x, y, 0); }
    float CellWidth() const { return m_surface->GetCellWidth(); }
    float CellHeight() const { return m_surface->GetCellHeight(); }

    int m_rows = 1;
    int m_cols = 1;
    std::unique_ptr<MeshGridSurface> m_surface;
};

// Which outer coordinates stay where they rest: X in the first and last
// column, Y in the first and last row.
struct MeshEdgeLocks {
    bool top = true;
    bool bottom = true;
    bool left = true;
    bool right = true;
};

class MeshEffectDefault : public MeshEffect {
public:
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
};

class MeshEffectTwist : public MeshEffect {
public:
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
};

// A wave running out of a centre, falling off with the square root of the
// distance. The base of Candle (centre at the top-left point), Jello (centre
// where touched, fading with its energy) and Ripples (centre in the
// picture's middle).
class MeshEffectRadial : public MeshEffect {
public:
    float k;
    float amplitude;
    float w;
    Opal::Vector2 centre;

protected:
    MeshEffectRadial(float k, float amplitude, float w) : k(k), amplitude(amplitude), w(w) {}
    MeshEffectRadial(const MeshEffectRadial& other) = default;
    // With an energy, the height is scaled by it and it drains by 0.00005
    // per point off the centre (not below 0).
    void Wave(float t, float* energy);
};

class MeshEffectJello : public MeshEffectRadial {
public:
    MeshEffectJello() : MeshEffectRadial(0.09f, 40.0f, 20.0f) {}
    std::unique_ptr<MeshEffect> Clone() const override;
    // Inside the picture, more than 10 px from its border: the centre moves
    // there with full energy.
    void Touch(int x, int y) override;
    void Update(float t) override;

    float energy = 0.0f;
};

class MeshEffectCandle : public MeshEffectRadial {
public:
    MeshEffectCandle() : MeshEffectRadial(0.01f, 25.0f, 5.0f) {}
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
};

class MeshEffectRipples : public MeshEffectRadial {
public:
    MeshEffectRipples() : MeshEffectRadial(0.09f, 50.0f, 10.0f) {}
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
};

class MeshEffectWaveFlag : public MeshEffect {
public:
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
    // "speed", "wave_end", "wave_freq", "wave_amp", "fix_top", "fix_bottom",
    // "fix_left", "fix_right", "fix_border".
    void ParseDOM(const Opal::DOMNodeIterator& node) override;

    float exponent = 0.2f;
    float frequency = 10.0f;
    float amplitude = 2.5f;
    float speed = 1.0f;
    MeshEdgeLocks locks;
};

class MeshEffectWater : public MeshEffect {
public:
    MeshEffectWater();
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
    // A new size draws a new phase table.
    void SetGridSize(int cols, int rows) override;
    // "speed", "wave".
    void ParseDOM(const Opal::DOMNodeIterator& node) override;

    float amplitude = 10.0f;
    float speed = 1.0f;
    const std::vector<float>& GetPhases() const { return m_phases; }

private:
    MeshEffectWater(const MeshEffectWater& other);
    void DrawPhases();

    std::vector<float> m_phases;
};

class MeshEffectLens : public MeshEffect {
public:
    std::unique_ptr<MeshEffect> Clone() const override;
    // The lens goes where touched.
    void Touch(int x, int y) override;
    void Update(float t) override;

    float radius = 100.0f;
    float strength = 30.0f;
    Opal::Vector2 centre;
};

class MeshEffectSideways : public MeshEffect {
public:
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
};

class MeshEffectCurtain : public MeshEffect {
public:
    std::unique_ptr<MeshEffect> Clone() const override;
    void Update(float t) override;
    // "speed", "wave_x", "wave_y", "wave", "random", "fix_top",
    // "fix_bottom", "fix_left", "fix_right", "fix_border".
    void ParseDOM(const Opal::DOMNodeIterator& node) override;

    float speed = 1.0f;
    float waveX = 1.0f;
    float waveY = 1.0f;
    bool random = false;
    MeshEdgeLocks locks;
};
