#pragma once

// Effects that act on bricks and cells of the board:
// - GfxMatchCollapse: a group of four or more (or of skulls) slides into its
//   target cell for 0.35 s. Made, it hits (match mode) every cell of the
//   group whose brick cannot match and holds the others; the target cell
//   becomes the bomb of the group's size (4 gives 20, 5 21, 6 22, 7 or more
//   23; none when the target is a skull) 0.1 s after the effect goes, and
//   the other bricks are removed (without a bomb all of them, each waiting
//   0.35 s more). Its destructor does that, so a collapse cleared early
//   still completes.
// - GfxMatchLazer: the no-moves beam strikes one cell from the top of the
//   screen; the brick waits a second, the cell breaks (direct) 0.3 s in, or
//   when the effect goes earlier, exactly once. Without its picture the
//   beam lasts 0.5 s and draws nothing.
// - GfxFlyChain: a chain flies in from above the board for half a second
//   and locks onto the held brick; the chain (one level more) is put on when
//   the effect goes, arrived or not.
// - GfxExplodeBonus: the picture of a bonus brick swells and turns white
//   for a quarter second where a bonus fires (not with blur switched off).
// - GfxHintsBrick: a hint's sparkle.
// Each lets go of its bricks without a touch once the board is gone, and
// calls the level driver only while it lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/system/KBlockPool.h"
#include "game/effects/GfxBrickRef.h"
#include "game/effects/GfxFactory.h"

class MatchBrickRenderer;

class GfxMatchCollapse : public GfxBase {
public:
    static constexpr float kDuration = 0.35f;

    GfxMatchCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group, GridCell target);
    ~GfxMatchCollapse() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // 0 (no bomb), 20, 21, 22 or 23.
    int GetBombKind() const { return m_bombKind; }
    int GetTargetIndex() const { return m_targetIndex; }
    int GetJoinedCount() const { return int(m_bricks.size()); }
    float GetRemaining() const { return m_remaining; }
    // The group size's bomb: 4 gives 20 up to 7 or more giving 23; 0 below 4.
    static int BombKindForSize(int size);
    // Readies pool storage for the collapses a board of that many cells can
    // have at once (a group has three cells at least), with their brick lists
    // and the copies of their bricks' looks.
    static void ReserveForBoard(std::size_t cells);

private:
    struct Joined {
        GfxBrickRef brick;
        Opal::Vector2 start;
        std::unique_ptr<MatchBrickRenderer> renderer;
    };

    // A brick list's room: the group's size rounded up to a multiple of this,
    // so that lists of nearby sizes share their pool blocks and few classes
    // need blocks made ahead.
    static constexpr std::size_t kListStep = 4;
    static std::size_t ListRoom(std::size_t groupSize) { return (groupSize + kListStep - 1) / kListStep * kListStep; }

    // In pool storage, as the effect itself.
    std::vector<Joined, KBlockPool::Allocator<Joined>> m_bricks;
    int m_targetIndex = -1;
    int32_t m_targetKind = 0;
    Opal::Vector2 m_targetPosition;
    GfxImage m_bombImage;
    int m_bombKind = 0;
    float m_remaining = kDuration;
    bool m_visible;
};

class GfxMatchLazer : public GfxBase {
public:
    // The cell breaks this long after the strike began.
    static constexpr float kStrike = 0.3f;
    // How long the beam lasts when its picture has no animation.
    static constexpr float kPlainDuration = 0.5f;

    GfxMatchLazer(GridCell cell, GameMatchServices& match, MatchBoard& board);
    // Breaks the cell when it has not broken yet.
    ~GfxMatchLazer() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetDuration() const { return m_duration; }
    bool HasStruck() const { return m_struck; }

private:
    GameMatchServices* m_match;
    LifeWatch m_matchLife;
    MatchBoard* m_board;
    GridCell m_cell;
    GfxBrickRef m_brick;
    Opal::Vector2 m_position;
    GfxImage m_beam;
    GfxImage m_energy;
    GfxLayer* m_layer = nullptr;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    float m_energyRotation = 0.0f;
    bool m_struck = false;
};

class GfxFlyChain : public GfxBase {
public:
    static constexpr float kDuration = 0.5f;

    // Holds the brick.
    GfxFlyChain(MatchBrick& brick, MatchBoard& board);
    // Chains the brick one level more and releases it.
    ~GfxFlyChain() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    Opal::Vector2 GetStartPoint() const { return m_start; }
    Opal::Vector2 GetTargetPoint() const { return m_target; }
    float GetProgress() const { return m_progress; }
    // The overlay picture's flag bit it flies: 2, or 4 onto a chained brick.
    int GetChainBit() const { return m_chainBit; }

private:
    GfxBrickRef m_brick;
    MatchBoard* m_board;
    GfxImage m_chain;
    Opal::Vector2 m_start;
    Opal::Vector2 m_target;
    float m_progress = 0.0f;
    int m_chainBit = 0;
    GfxLayer* m_layer = nullptr;
};

class GfxExplodeBonus : public GfxBase {
public:
    static constexpr float kDuration = 0.25f;
    using Switch = bool (*)();

    // A bonus brick kind: 20..23 the bombs, 26 row, 27 column.
    GfxExplodeBonus(int kind, Opal::Vector2 centre);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // How far it swells half way (1: to twice its size).
    float swell = 1.0f;

    // Whether blurred effects are on (the start-up installs the settings'
    // switch; none installed counts as on).
    static void SetBlurSwitch(Switch isBlurEnabled);

private:
    int m_kind;
    Opal::Vector2 m_centre;
    GfxImage m_image;
    float m_elapsed = 0.0f;
};

class GfxHintsBrick : public GfxBase {
public:
    explicit GfxHintsBrick(Opal::Vector2 centre);
};
