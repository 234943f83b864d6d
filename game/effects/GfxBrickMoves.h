#pragma once

// Bricks changing place or kind on the board. The board model has already
// moved the bricks when a movement effect is made; the effect only shows
// the move. A change effect gives the brick its new kind itself, half-way.
// - GfxBricksSwap: two bricks trade places (mode 0, 0.22 s), go there and
//   back (1, a refused swap, 0.44 s) or nudge towards each other (2, a wall
//   between, 0.22 s). Its end releases both and raises the board's landed
//   flag, which starts the match search.
// - GfxBricksExchange: the mixer's bricks shake, then fly across the board
//   on a curve through the control point, turning once (1.3 to 1.45 s).
// - GfxBricksPath: the last step of a conveyor; shown (a jump), a fading
//   copy stays behind for 0.125 s while the brick appears; not shown, the
//   brick is sent sliding and the effect is gone at once.
// - GfxBricksTeleport: a brick sinks into the entrance and rises from the
//   exit (0.125 s); it is hidden from the board meanwhile.
// - GfxChangeBrick / GfxChangeButterfly: the brick shrinks away and comes
//   back as its new kind (0.35 s / 0.5 s with a sparkle and a sound).
// The held bricks stay held until the destructor, whatever ends the effect,
// and every effect lets go without a touch once the board is gone; then it
// also ends at its next update.

#include "engine/math/Vector.h"
#include "game/effects/GfxBrickRef.h"
#include "game/effects/GfxFactory.h"
#include "sources/opal/Animation/tweener/ValueTweener.h"

class GfxBricksSwap : public GfxBase {
public:
    static constexpr float kStep = 0.22f;

    GfxBricksSwap(MatchBoard& board, Opal::Vector2 positionA, Opal::Vector2 positionB, MatchBrick& brickA,
                  MatchBrick& brickB, SwapEffectMode mode);
    // Releases both bricks and raises the landed flag.
    ~GfxBricksSwap() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetProgress() const { return m_t; }
    // Whether brick A is drawn first (brick B on top).
    bool IsBOnTop() const;

private:
    MatchBoard* m_board;
    LifeWatch m_life;
    Opal::Vector2 m_a;
    Opal::Vector2 m_b;
    GfxBrickRef m_brickA;
    GfxBrickRef m_brickB;
    ValueTweener m_tweener;
    float m_t = 0.0f;
    float m_t2 = 0.0f;
    SwapEffectMode m_mode;
    GfxLayer* m_layer = nullptr;
};

class GfxBricksExchange : public GfxBase {
public:
    GfxBricksExchange(Opal::Vector2 startA, Opal::Vector2 startB, Opal::Vector2 endA, Opal::Vector2 endB,
                      MatchBrick& brickA, MatchBrick& brickB, Opal::Vector2 control);
    // Releases both bricks; each then waits 0.02 s.
    ~GfxBricksExchange() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetTime() const { return m_t; }

private:
    Opal::Vector2 m_startA;
    Opal::Vector2 m_startB;
    Opal::Vector2 m_endA;
    Opal::Vector2 m_endB;
    Opal::Vector2 m_control;
    GfxBrickRef m_brickA;
    GfxBrickRef m_brickB;
    float m_t = 0.0f;
    bool m_highlighted = false;
    GfxLayer* m_layer = nullptr;
};

class GfxBricksPath : public GfxBase {
public:
    static constexpr float kDuration = 0.125f;

    GfxBricksPath(MatchBoard& board, GridCell from, GridCell to, bool shown);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    GfxBrickRef m_brick;
    float m_elapsed = 0.0f;
    bool m_shown;
    Opal::Vector2 m_from;
    GfxLayer* m_layer = nullptr;
};

class GfxBricksTeleport : public GfxBase {
public:
    static constexpr float kDuration = 0.125f;

    GfxBricksTeleport(MatchBoard& board, GridCell from, GridCell to);
    // Shows the brick to the board again.
    ~GfxBricksTeleport() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    GfxBrickRef m_brick;
    float m_elapsed = 0.0f;
    Opal::Vector2 m_from;
    Opal::Vector2 m_to;
    float m_halfCell;
    GfxLayer* m_layer = nullptr;
};

class GfxChangeBrick : public GfxBase {
public:
    GfxChangeBrick(MatchBrick& brick, int kind, float duration = 0.35f);
    // The brick has its new kind, no sack, and is released.
    ~GfxChangeBrick() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetProgress() const { return m_t; }

protected:
    void SetNewKind() const;

    GfxBrickRef m_brick;
    Opal::Vector2 m_position;
    float m_t = 0.0f;
    float m_duration;
    int m_kind;
    GfxLayer* m_layer = nullptr;
};

class GfxChangeButterfly : public GfxChangeBrick {
public:
    GfxChangeButterfly(MatchBrick& brick, int kind) : GfxChangeBrick(brick, kind, 0.5f) {}
    bool Start(GfxLayer* layer) override;
};
