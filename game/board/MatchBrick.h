#pragma once

// One brick of the board: kind, blocker flags, sack, position and the state
// machine that moves it from cell to cell with an accelerating fall and a
// landing bounce, plus its short timed animations. The board owns one brick
// per cell for the whole level: a matched brick fades to kind 0 and is given
// a new kind on refill; bricks travel only by exchanging the brick objects of
// two cells. Effects hold a brick (SetSettled(true)) while they animate it.
// Drawing belongs to the board's drawing pass, which reads the state here.

#include <cstdint>

#include "engine/math/Vector.h"
#include "game/board/ButterflyWings.h"
#include "game/board/Lifetime.h"
#include "game/kinds/BrickKinds.h"

class Grid;

enum class BrickState : int32_t {
    Fresh = 0,
    Settled = 1,
    Moving = 2,
    Removing = 3,
    Waiting = 4,
    Held = 5,
};

namespace BrickAnim {
enum : int32_t {
    Appear = 1,
    Disappear = 2,
    Bounce = 4,
    Shake = 8,
    Push = 16,
    Flash = 32,
};
}  // namespace BrickAnim

// How the board draws a brick at its own place this frame.
struct BrickDrawState {
    bool visible = false;
    Opal::Vector2 position;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Factor on the current colour's alpha.
    float alpha = 1.0f;
};

// The timed animations' state, for drawing: times are seconds (negative
// during a start delay); directions and offsets in pixels.
struct BrickMotion {
    float bounceProgress = 1.0f;
    float fallX = 0.0f;
    float shakeTime = 0.0f;
    Opal::Vector2 shakeOffset;
    float pushTime = 0.0f;
    Opal::Vector2 pushDirection;
    float flashTime = 0.0f;
    // The body picture's animation clock: it starts at a random point within
    // 10 s and stands still while the brick is frozen.
    float renderTime = 0.0f;
};

class MatchBrick {
public:
    // `life` is the owning board's: effects that hold the brick watch it.
    explicit MatchBrick(const Grid& grid, LifeWatch life = {});

    // PlaceAt the cell, sack 0, the flags, then SetKind.
    void Reset(int column, int row, int32_t kind, int32_t flags);
    // At rest on the cell's centre, settled, every motion and animation off.
    void PlaceAt(int column, int row);
    // Kind 0 clears every flag; a bonus kind (19..29) sets the bonus bit; a
    // new butterfly kind gives the wings new base values. Any kind given
    // takes the finale's mark away: the brick is a new one.
    void SetKind(int32_t kind);
    // With raw false a brick in a sack of colour c reports 42 + c.
    int32_t GetKind(bool raw) const { return !raw && m_sack != 0 ? BrickKind::AnyColour + m_sack : m_kind; }
    int32_t GetFlags() const { return m_flags; }
    void SetFlags(int32_t flags) { m_flags = flags; }
    int32_t GetSack() const { return m_sack; }
    void SetSack(int32_t colour) { m_sack = colour; }
    // A bonus brick the level's finale fires (GameBonusExplodeBonuses): the
    // ones on the board when it starts and the bombs it drops. The mark
    // travels with the brick as it falls or is swapped.
    void SetFinaleMark(bool marked) { m_finaleMark = marked; }
    bool HasFinaleMark() const { return m_finaleMark; }

    // Starts moving towards the cell's centre; a move that follows a finished
    // one at once starts from its overshoot. Without bounce it lands flat.
    void MoveTo(int column, int row, bool bounce);
    void SetPosition(float x, float y);
    // Not resting: where it is drawn now; resting: where it rests or is going.
    Opal::Vector2 GetPosition(bool resting) const;
    // Waits in the waiting state, then returns to the state before; 0 or less
    // returns at once.
    void Delay(float seconds);
    // Fully shown for `delay` seconds, then fades out in 0.25 s.
    void StartRemoval(float delay);
    // Gone on the next update.
    void Remove();
    void StartAppear(float delay);
    void StartShake(float delay);
    void StartPulse(float delay, float directionX, float directionY);
    void StartFlash(float delay);
    // Held: an effect owns the animation. Released mid-move: the move ends
    // where it is, without a bounce.
    void SetSettled(bool held);
    // A brick at rest with no animation, stretch or wings, as most are in
    // every step, only advances its picture's clock.
    void Update(float dt)
    {
        if (m_state == BrickState::Settled && m_atRest && m_animations == 0 && !(m_stretch > 1.0f) &&
            !IsButterflyKind(m_kind)) {
            if (GetFrozenLevel(m_flags) == 0)
                m_renderTime += dt;
            return;
        }
        UpdateActive(dt);
    }
    // Nothing while held or hidden; otherwise the place with the bounce, the
    // appear growth, the disappear squash and fade, and the fall stretch
    // (which a box ignores).
    BrickDrawState GetDrawState() const
    {
        // Shown at its place with no growth, fade or stretch, as most bricks
        // are in every frame: every factor is exactly 1.
        if (m_state != BrickState::Held && m_visible &&
            (m_animations & (BrickAnim::Appear | BrickAnim::Disappear)) == 0 && m_stretch == 1.0f)
            return {true, {m_x + m_offsetX + m_bounceX, m_y + m_offsetY + m_bounceY}, 1.0f, 1.0f, 1.0f};
        return GetAnimatedDrawState();
    }
    BrickMotion GetMotion() const
    {
        return {m_bounceProgress,   m_fallX,     m_shakeTime, {m_shakeX, m_shakeY}, m_pushTime,
                {m_pushX, m_pushY}, m_flashTime, m_renderTime};
    }

    BrickState GetState() const { return m_state; }
    BrickState GetPreviousState() const { return m_previousState; }
    bool IsBeingRemoved() const
    {
        return m_state == BrickState::Removing ||
               (m_state == BrickState::Waiting && m_previousState == BrickState::Removing);
    }
    bool IsHeld() const { return m_state == BrickState::Held; }
    bool IsSettled() const { return m_state == BrickState::Settled; }
    bool IsAtRest() const { return m_atRest; }
    int32_t GetAnimations() const { return m_animations; }
    float GetFadeProgress() const { return m_fade; }
    float GetStretch() const { return m_stretch; }
    float GetWaitTime() const { return m_waitTime; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // The wings of a butterfly kind (updated only while it is one).
    ButterflyWings& GetWings() { return m_wings; }
    const ButterflyWings& GetWings() const { return m_wings; }
    // Whether the board that owns the brick still holds it: an effect that
    // outlives the board (or its level) must not touch the brick then.
    const LifeWatch& GetLife() const { return m_life; }

private:
    void UpdateActive(float dt);
    BrickDrawState GetAnimatedDrawState() const;
    void StepMove(float dt, bool held);

    const Grid& m_grid;
    BrickState m_state = BrickState::Fresh;
    BrickState m_previousState = BrickState::Fresh;
    int32_t m_animations = 0;
    int32_t m_kind = 0;
    int32_t m_flags = 0;
    int32_t m_sack = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_targetX = 0.0f;
    float m_targetY = 0.0f;
    float m_progress = 0.0f;
    bool m_atRest = true;
    float m_carryX = 0.0f;
    float m_carryY = 0.0f;
    float m_moveTime = 0.0f;
    float m_stretch = 1.0f;
    bool m_noBounce = false;
    float m_bounceSpeed = 1.0f;
    float m_bounceX = 0.0f;
    float m_bounceY = 0.0f;
    float m_fallX = 0.0f;
    float m_fallY = 0.0f;
    float m_bounceProgress = 1.0f;
    float m_fade = 1.0f;
    float m_waitTime = 0.0f;
    float m_shakeTime = 0.0f;
    float m_shakeX = 0.0f;
    float m_shakeY = 0.0f;
    float m_pushTime = 0.0f;
    float m_pushX = 0.0f;
    float m_pushY = 0.0f;
    float m_flashTime = 0.0f;
    float m_renderTime = 0.0f;
    bool m_visible = true;
    bool m_finaleMark = false;
    ButterflyWings m_wings;
    LifeWatch m_life;
};
