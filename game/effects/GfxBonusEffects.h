#pragma once

// The effects of fired bonuses, several of which are what breaks the
// board's cells at the moment the picture says so (GameMatchServices::
// BreakCell, direct mode):
// - GfxBricksFluid: holds a brick while a fluid ribbon (GfxFluids, its
//   follow-up) runs to it after a random wait of up to 0.8 s; when it
//   arrives the brick bursts, and the effect ends in the next update,
//   releasing the brick and breaking its cell. Cleared early it breaks the
//   cell all the same.
// - GfxBricksMagnet: holds a brick the magnet pulls, starts a distortion
//   over it after `delay` and breaks its cell when `remaining` runs out.
// - GfxBricksMagnetFly: the fired magnet brick goes, its picture flies onto
//   the target brick (0.64 to 0.96 s); the function runs when it is deleted,
//   arrived or not.
// - GfxBricksRowCol: two rockets fly from the bonus cell to both ends of its
//   row or column (0.06 s a cell) and break each cell 0.1 s + 0.06 s a cell
//   from the bonus cell; the effect lasts 0.3 s past the longer flight, and
//   cells not yet reached break when it is deleted.
// - GfxDoubleBombExplode (0.4 s) and GfxDoubleExplode (1 s): two combined
//   bonus bricks swing about each other and meet; the function runs only
//   when the effect runs to its end; deleted, both bricks are removed.
// Each lets go without a touch (no brick, no cell, no function) once the
// board or the driver is gone, and then ends at its next update.

#include <vector>

#include "engine/math/Vector.h"
#include "game/effects/GfxBrickRef.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxParticleRef.h"
#include "sources/opal/Animation/curves/CubicSpline.h"

class GfxFluids;

class GfxBricksFluid : public GfxBase {
public:
    static constexpr float kMaxWait = 0.8f;

    GfxBricksFluid(GridCell cell, MatchBrick& brick, GameMatchServices& match, Opal::Vector2 start,
                   Opal::Vector2 target);
    // Releases the brick, then breaks the cell.
    ~GfxBricksFluid() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // The fluid's call when its head has reached the target.
    void OnFluidArrived();
    // Seconds before the fluid starts.
    float GetStartDelay() const { return m_startDelay; }
    bool HasArrived() const { return m_hit; }

private:
    GameMatchServices* m_match;
    LifeWatch m_matchLife;
    GfxBrickRef m_brick;
    GridCell m_cell;
    Opal::Vector2 m_target;
    float m_startDelay = 0.0f;
    GfxLayer* m_layer = nullptr;
    bool m_hit = false;
    // The fluid's callback watches it: the fluid may outlive this effect.
    LifeToken m_self;
};

class GfxBricksMagnet : public GfxBase {
public:
    GfxBricksMagnet(GridCell cell, MatchBrick& brick, float delay, float remaining, GameMatchServices& match);
    // Releases the brick, stops the distortion, breaks the cell.
    ~GfxBricksMagnet() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    float m_delay;
    float m_remaining;
    GridCell m_cell;
    GfxBrickRef m_brick;
    GameMatchServices* m_match;
    LifeWatch m_matchLife;
    GfxParticleRef m_distortion;
    bool m_distortionStarted = false;
    GfxLayer* m_layer = nullptr;
};

class GfxBricksMagnetFly : public GfxBase {
public:
    // Starts removing `magnet` at once and holds `target`.
    GfxBricksMagnetFly(MatchBrick& magnet, MatchBrick& target, GfxFunction onFinished);
    // Releases the target, then calls the function.
    ~GfxBricksMagnetFly() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetDuration() const { return m_duration; }
    Opal::Vector2 GetFlightPosition() const;

private:
    GfxFunction m_onFinished;
    Opal::Vector2 m_start;
    GfxBrickRef m_target;
    float m_elapsed = 0.0f;
    GfxImage m_image;
    float m_duration;
    float m_sign;
    float m_fade = 1.0f;
    GfxLayer* m_layer = nullptr;
};

class GfxBricksRowCol : public GfxBase {
public:
    static constexpr float kPerCell = 0.06f;
    static constexpr float kLead = 0.1f;
    static constexpr float kAfter = 0.2f;

    // first / last: the first and last row (vertical) or column of the line,
    // both included, kept inside the board.
    GfxBricksRowCol(GridCell cell, int first, int last, bool vertical, GameMatchServices& match, MatchBoard& board);
    // Breaks every cell not reached yet; stops the particles still held.
    ~GfxBricksRowCol() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetTime(int rocket) const { return rocket == 1 ? m_time1 : m_time2; }
    int GetPendingCount() const;

private:
    struct Pending {
        float delay;
        int index;
    };
    GridCell CellAt(int index) const;
    void Pass(int index);
    void DrawRocket(Opal::Graphics* g, int k, float a);

    GridCell m_cell;
    Opal::Vector2 m_centre;
    Opal::Vector2 m_end[2];
    GameMatchServices* m_match;
    MatchBoard* m_board;
    LifeWatch m_life;
    float m_time1 = 0.0f;
    float m_time2 = 0.0f;
    float m_elapsed = 0.0f;
    float m_scale = 1.6f;
    std::vector<Pending> m_pending;
    GfxImage m_image[2];
    GfxLayer* m_layer = nullptr;
    GfxParticleRef m_distortion[2];
    GfxParticleRef m_fly[2];
    int m_arrived = 0;
    bool m_vertical;
    int m_centreIndex = 0;
};

class GfxDoubleBombExplode : public GfxBase {
public:
    static constexpr float kDuration = 0.4f;

    // Holds both bricks.
    GfxDoubleBombExplode(MatchBrick& a, MatchBrick& b, GfxFunction onFinished);
    // Removes both bricks, each waiting 0.2 s first; stops the distortion.
    ~GfxDoubleBombExplode() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // Where A and B are drawn now, and their scales.
    void GetPlaces(Opal::Vector2& a, float& scaleA, Opal::Vector2& b, float& scaleB) const;

protected:
    // Runs the function once, while the bricks' board lives.
    void Finish();
    void StartParticles(GfxLayer* layer);

    GfxFunction m_onFinished;
    Opal::Vector2 m_a;
    Opal::Vector2 m_b;
    Opal::Vector2 m_middle;
    GfxBrickRef m_brickA;
    GfxBrickRef m_brickB;
    float m_t = 0.0f;
    GfxParticleRef m_distortion;
    GfxLayer* m_layer = nullptr;
};

class GfxDoubleExplode : public GfxDoubleBombExplode {
public:
    static constexpr float kDuration = 1.0f;

    GfxDoubleExplode(MatchBrick& a, MatchBrick& b, GfxFunction onFinished);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // Where A and B are drawn now, their scale and the bolt's alpha.
    void GetPlaces(Opal::Vector2& a, Opal::Vector2& b, float& scale, float& alpha);

private:
    CubicSpline m_path;
    GfxImage m_lightning;
    float m_angle;
};
