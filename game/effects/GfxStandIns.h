#pragma once

// Effects the game's factory makes for the entries whose drawn effects are
// still to come (the laser, the chain flight, the collapse, the sack, the
// flying items): each does to the board what the drawn effect does, at the
// same moments and for about as long, and shows at most the bricks it
// holds, so that the board plays as designed meanwhile. A drawn effect
// replaces one by changing its factory entry (GameGfxFactory).
//
// GfxExplodeDelay is the finished effect itself: it draws nothing.

#include <vector>

#include "engine/math/Vector.h"
#include "game/effects/GfxBrickRef.h"
#include "game/effects/GfxFactory.h"

// Breaks the cell (direct) when it is deleted: normally right after its
// delay, at once when its layer is cleared before.
class GfxExplodeDelay : public GfxBase {
public:
    GfxExplodeDelay(GameMatchServices& match, GridCell cell, float delay);
    ~GfxExplodeDelay() override;
    int Update(float dt) override;

private:
    GameMatchServices* m_match;
    LifeWatch m_life;
    GridCell m_cell;
    float m_remaining;
};

// The no-moves laser: the brick waits a second; the cell breaks 0.3 s in
// (or when the effect goes before), exactly once; it lasts 0.5 s.
class GfxLazerStandIn : public GfxBase {
public:
    static constexpr float kStrike = 0.3f;
    static constexpr float kDuration = 0.5f;

    GfxLazerStandIn(GridCell cell, GameMatchServices& match, MatchBoard& board);
    ~GfxLazerStandIn() override;
    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;

private:
    void Strike();

    GameMatchServices* m_match;
    MatchBoard* m_board;
    LifeWatch m_life;
    GridCell m_cell;
    GfxBrickRef m_brick;
    bool m_struck = false;
    float m_elapsed = 0.0f;
    GfxLayer* m_layer = nullptr;
};

// A chain lands on the held brick after half a second; the chain (one
// level more) is put on when the effect goes, arrived or not.
class GfxFlyChainStandIn : public GfxBase {
public:
    static constexpr float kDuration = 0.5f;

    explicit GfxFlyChainStandIn(MatchBrick& brick);
    ~GfxFlyChainStandIn() override;
    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    GfxBrickRef m_brick;
    float m_progress = 0.0f;
    GfxLayer* m_layer = nullptr;
};

// A group slides into its target for 0.35 s: made, it hits the cells whose
// bricks cannot match (match mode) and holds the others; when it goes the
// target becomes the bomb of the group's size (none for skulls, 4 gives 20
// up to 7 or more giving 23) after 0.1 s and the others are removed (all of
// them, 0.35 s later, without a bomb).
class GfxCollapseStandIn : public GfxBase {
public:
    static constexpr float kDuration = 0.35f;

    GfxCollapseStandIn(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                       GridCell target);
    ~GfxCollapseStandIn() override;
    int Update(float dt) override;
    bool Start(GfxLayer* layer) override;
    void Draw(Opal::Graphics* graphics) override;

    int GetBombKind() const { return m_bombKind; }

private:
    struct Joined {
        GfxBrickRef brick;
        Opal::Vector2 start;
        bool target;
    };

    std::vector<Joined> m_joined;
    Opal::Vector2 m_targetPosition;
    int m_bombKind = 0;
    float m_remaining = kDuration;
    GfxLayer* m_layer = nullptr;
};

// The sack around a brick opens: the brick is held and shown growing back
// for 0.3 s, then waits 0.02 s.
class GfxSackStandIn : public GfxBase {
public:
    static constexpr float kDuration = 0.3f;

    explicit GfxSackStandIn(MatchBrick& brick);
    ~GfxSackStandIn() override;
    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    GfxBrickRef m_brick;
    float m_clock = 0.0f;
    GfxLayer* m_layer = nullptr;
};

// A flying item's timing without its flight: `onStart` in the layer's first
// update, `onArrival` after `duration` and, for the kinds that promise it,
// when deleted before; each at most once.
class GfxArrivalStandIn : public GfxBase {
public:
    GfxArrivalStandIn(float duration, GfxFunction onStart, GfxFunction onArrival, bool arriveWhenDeleted);
    ~GfxArrivalStandIn() override;
    int Update(float dt) override;

private:
    float m_remaining;
    GfxFunction m_onStart;
    GfxFunction m_onArrival;
    bool m_arriveWhenDeleted;
};
