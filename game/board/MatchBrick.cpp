/*
 * Moves one brick between cell centres and runs its timed animations. MoveTo sets a target, Delay
 * can hold the move back, and UpdateActive steps it, lands the brick and advances the animation
 * bits; the draw state is read from the same fields without changing them. During a move m_x and
 * m_y stay at its start and the offsets hold the way covered. Landing takes two updates: the first
 * sets Settled but leaves m_atRest false, and the second, unless a new move came in between, puts
 * the brick at rest and starts the bounce.
 */
#include "game/board/MatchBrick.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/math/Random.h"
#include "game/grid/Grid.h"
#include "game/kinds/BrickKinds.h"

namespace {

constexpr float kMaxStretch = 1.25f;
constexpr float kBounceSeconds = 0.3f;

// Divides the nominal 0.3 s of a bounce, so one lasts from about 0.27 s (speed 1.1) to 0.375 s
// (speed 0.8).
float NewBounceSpeed()
{
    return 0.8f + Opal::RandFloat(0.3f);
}

// Values within the threshold count as 0, so a leftover of a pixel or less gives the landing no
// direction.
float Sign(float v, float threshold)
{
    return v > threshold ? 1.0f : (v < -threshold ? -1.0f : 0.0f);
}

}  // namespace

MatchBrick::MatchBrick(const Grid& grid, LifeWatch life)
    : m_grid(grid), m_bounceSpeed(NewBounceSpeed()), m_life(std::move(life))
{
    // The body's animation clock starts somewhere in its first 10 s so that
    // neighbours run out of step; the bounce speed's draw (0.8..1.1) places
    // it without a draw of its own, and seeds the wings' spread.
    m_renderTime = (m_bounceSpeed - 0.8f) / 0.3f * 10.0f;
    // The float's bits make the seed because a plain cast of 0.8..1.1 could give only 0 or 1.
    m_wings = ButterflyWings(std::bit_cast<uint32_t>(m_bounceSpeed));
}

void MatchBrick::Reset(int column, int row, int32_t kind, int32_t flags)
{
    // SetKind must come last: it clears or adds to the flags stored just before it.
    PlaceAt(column, row);
    m_sack = 0;
    m_flags = flags;
    m_visible = true;
    SetKind(kind);
}

void MatchBrick::PlaceAt(int column, int row)
{
    m_state = BrickState::Settled;
    m_animations = 0;
    m_fade = 1.0f;
    m_atRest = true;
    m_noBounce = false;
    m_moveTime = m_carryX = m_carryY = m_progress = 0.0f;
    m_offsetX = m_offsetY = m_bounceX = m_bounceY = m_fallX = m_fallY = 0.0f;
    m_waitTime = 0.0f;
    m_previousState = BrickState::Fresh;
    m_stretch = 1.0f;
    m_bounceProgress = 1.0f;
    const Opal::Vector2 c = m_grid.GetCellCenter(column, row);
    m_x = m_targetX = c.x;
    m_y = m_targetY = c.y;
}

void MatchBrick::SetKind(int32_t kind)
{
    if (IsButterflyKind(kind) && kind != m_kind)
        m_wings.Reset();
    m_kind = kind;
    m_finaleMark = false;
    if (kind == BrickKind::None)
        m_flags = 0;
    else if (IsBonusKind(kind))
        m_flags |= BrickFlag::Bonus;
}

void MatchBrick::MoveTo(int column, int row, bool bounce)
{
    m_state = BrickState::Moving;
    const Opal::Vector2 c = m_grid.GetCellCenter(column, row);
    m_targetX = c.x;
    m_targetY = c.y;
    // Settled but not yet at rest means the last move ended in this step. The overshoot is added
    // to the start and m_moveTime is kept, so a fall through several cells keeps its speed instead
    // of restarting at each one.
    if (!m_atRest) {
        m_x += m_carryX;
        m_y += m_carryY;
        m_carryX = m_carryY = 0.0f;
    }
    m_atRest = false;
    m_noBounce = !bounce;
}

// Leaves state and target alone, so a caller that wants the brick to glide in from here calls
// MoveTo afterwards, as the board's spawn and teleport steps do.
void MatchBrick::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    m_offsetX = m_offsetY = 0.0f;
}

Opal::Vector2 MatchBrick::GetPosition(bool resting) const
{
    if (!resting)
        return {m_x + m_offsetX + m_bounceX, m_y + m_offsetY + m_bounceY};
    return m_atRest ? Opal::Vector2(m_x, m_y) : Opal::Vector2(m_targetX, m_targetY);
}

void MatchBrick::Delay(float seconds)
{
    // A second delay during a wait must not save Waiting as the state to return to, or the brick
    // would never leave it.
    if (m_state != BrickState::Waiting)
        m_previousState = m_state;
    if (seconds <= 0.0f) {
        m_state = m_previousState;
        m_waitTime = 0.0f;
        return;
    }
    m_state = BrickState::Waiting;
    m_waitTime = seconds;
}

void MatchBrick::StartRemoval(float delay)
{
    m_state = BrickState::Removing;
    m_animations = BrickAnim::Disappear | (m_animations & BrickAnim::Push);
    // The fade drops by 4 per second and shows only below 1. A delay of 0.5 s starts it at 3: 0.5
    // s down to 1, then 0.25 s down to 0.
    m_fade = 4.0f * delay + 1.0f;
}

void MatchBrick::Remove()
{
    m_state = BrickState::Removing;
    m_animations = BrickAnim::Disappear;
    m_fade = 0.0f;
}

void MatchBrick::StartAppear(float delay)
{
    m_fade = -delay;
    m_animations = BrickAnim::Appear;
}

void MatchBrick::StartShake(float delay)
{
    m_animations |= BrickAnim::Shake;
    m_shakeTime = -delay;
    m_shakeX = m_shakeY = 0.0f;
}

// Ignored while a push runs, so repeated calls cannot restart it; the direction is kept as given.
void MatchBrick::StartPulse(float delay, float directionX, float directionY)
{
    if (IsBeingRemoved() || (m_animations & BrickAnim::Push))
        return;
    m_pushTime = -delay;
    m_pushX = directionX;
    m_pushY = directionY;
    m_animations |= BrickAnim::Push;
}

void MatchBrick::StartFlash(float delay)
{
    if (IsBeingRemoved() || (m_animations & BrickAnim::Push))
        return;
    m_flashTime = -delay;
    m_animations |= BrickAnim::Flash;
}

// Holding does not save the interrupted state; release ends in Settled whatever came before.
void MatchBrick::SetSettled(bool held)
{
    if (held) {
        m_state = BrickState::Held;
        return;
    }
    m_state = BrickState::Settled;
    if (!m_atRest) {
        // Taken mid-move: the move ends where it stands, without a bounce.
        m_x += m_offsetX;
        m_y += m_offsetY;
        m_targetX = m_x;
        m_targetY = m_y;
        m_offsetX = m_offsetY = m_progress = 0.0f;
        m_moveTime = m_carryX = m_carryY = 0.0f;
        m_atRest = true;
    }
}

void MatchBrick::StepMove(float dt, bool held)
{
    m_moveTime += dt;
    // Progress is the share of the way covered, at a rate growing from 4 per second, so a move
    // from rest takes about 0.18 s whatever its distance.
    m_progress += (m_moveTime * 18.0f + 4.0f) * dt;
    const float dx = m_targetX - m_x;
    const float dy = m_targetY - m_y;
    m_offsetX = dx * m_progress;
    m_offsetY = dy * m_progress;
    if (m_progress < 1.0f) {
        if (!held) {
            m_fallX = Sign(dx - m_offsetX, 1.0f);
            m_fallY = Sign(dy - m_offsetY, 1.0f);
        }
        return;
    }
    // A held brick stops exactly on the target and is at rest at once, with no carry and no
    // bounce; its state stays Held until release.
    if (held) {
        m_x = m_targetX;
        m_y = m_targetY;
        m_atRest = true;
        m_moveTime = m_progress = m_offsetX = m_offsetY = 0.0f;
        return;
    }
    m_state = BrickState::Settled;
    // The part of the last step beyond the target: progress 1.05 on an 80 pixel drop carries 4
    // pixels into a move that follows at once.
    m_carryX = dx * (m_progress - 1.0f);
    m_carryY = dy * (m_progress - 1.0f);
    m_progress = m_offsetX = m_offsetY = 0.0f;
    m_x = m_targetX;
    m_y = m_targetY;
}

void MatchBrick::UpdateActive(float dt)
{
    // Stretch while falling, relax after.
    const bool moving = m_state == BrickState::Moving;
    if (moving && m_fallY > 0.0f && m_stretch < kMaxStretch) {
        m_stretch = std::min(m_stretch + 2.0f * dt, kMaxStretch);
    } else if (m_stretch > 1.0f && (!moving || m_fallY == 0.0f)) {
        m_stretch = std::max(m_stretch - dt / kBounceSeconds * m_bounceSpeed, 1.0f);
    }

    switch (m_state) {
    case BrickState::Moving:
        if (!m_atRest)
            StepMove(dt, false);
        break;
    case BrickState::Held:
        if (!m_atRest)
            StepMove(dt, true);
        break;
    case BrickState::Settled:
        if (!m_atRest) {
            m_atRest = true;
            m_moveTime = m_carryX = m_carryY = m_bounceProgress = 0.0f;
            // Only a push outlives the landing. Dropping the appear bit also shows the brick in
            // full, since the fade is read only with its bit set.
            if (!m_noBounce)
                m_animations = BrickAnim::Bounce | (m_animations & BrickAnim::Push);
            m_noBounce = false;
        }
        break;
    case BrickState::Waiting:
        // The move is not stepped during a wait, but the animations below go on.
        m_waitTime -= dt;
        if (m_waitTime <= 0.0f) {
            m_waitTime = 0.0f;
            m_state = m_previousState;
        }
        break;
    default: break;
    }

    if (m_animations & BrickAnim::Appear) {
        m_fade += 8.0f * dt;
        if (m_fade >= 1.0f) {
            m_fade = 1.0f;
            m_animations &= ~BrickAnim::Appear;
        }
    } else if (m_animations & BrickAnim::Disappear) {
        m_fade -= 4.0f * dt;
        if (m_fade <= 0.0f) {
            m_fade = 0.0f;
            m_animations = 0;
            m_kind = BrickKind::None;
            m_flags = 0;
            // A faded brick leaves nothing behind: a sack kept here would make
            // the cell report a sack kind for ever, so it would never count as
            // empty and never be refilled.
            m_sack = 0;
            m_state = BrickState::Settled;
            // A delay set during the removal may outlast the fade. The emptied brick then finishes
            // that wait, and gravity, which needs a settled brick, cannot fill the cell sooner.
            if (m_waitTime > 0.0f && m_previousState == BrickState::Removing) {
                m_previousState = BrickState::Settled;
                m_state = BrickState::Waiting;
            }
        }
    }

    if (m_animations & BrickAnim::Bounce) {
        m_bounceProgress += dt / kBounceSeconds * m_bounceSpeed;
        const float p = std::min(m_bounceProgress, 1.0f);
        // Pushes back against the fall direction, at most 4 pixels at p = 0.5, and is 0 at both
        // ends.
        m_bounceX = -16.0f * p * (1.0f - p) * m_fallX;
        m_bounceY = -16.0f * p * (1.0f - p) * m_fallY;
        if (m_bounceProgress >= 1.0f) {
            m_bounceProgress = 1.0f;
            m_animations &= ~BrickAnim::Bounce;
            m_bounceX = m_bounceY = m_fallX = m_fallY = 0.0f;
            m_bounceSpeed = NewBounceSpeed();
        }
    }

    if (m_animations & BrickAnim::Shake) {
        m_shakeTime += dt;
        // New offsets are drawn only in even hundredths of a second; in odd ones the last pair
        // stays.
        if (m_shakeTime >= 0.0f && int(m_shakeTime * 100.0f) % 2 == 0) {
            m_shakeX = Opal::RandRange(-3.0f, 0.0f);
            m_shakeY = Opal::RandRange(-3.0f, 0.0f);
        }
        if (m_shakeTime >= 0.5f)
            m_animations &= ~BrickAnim::Shake;
    }
    if (m_animations & BrickAnim::Push) {
        m_pushTime += dt;
        if (m_pushTime >= 0.45f)
            m_animations &= ~BrickAnim::Push;
    }
    if (m_animations & BrickAnim::Flash) {
        m_flashTime += dt;
        if (m_flashTime >= 0.25f)
            m_animations &= ~BrickAnim::Flash;
    }
    // A frozen brick's picture stands still.
    if (GetFrozenLevel(m_flags) == 0) {
        m_renderTime += dt;
    }
    if (IsButterflyKind(m_kind))
        m_wings.Update(dt, m_state != BrickState::Settled && m_state != BrickState::Held);
}

BrickDrawState MatchBrick::GetAnimatedDrawState() const
{
    BrickDrawState d;
    if (m_state == BrickState::Held || !m_visible)
        return d;
    d.visible = true;
    d.position = {m_x + m_offsetX + m_bounceX, m_y + m_offsetY + m_bounceY};
    if (m_animations & BrickAnim::Appear) {
        const float a = m_fade;
        if (a > 0.0f)
            d.scaleX = d.scaleY = 0.5f + 0.5f * a;
        d.alpha = a > 0.0f ? a : 0.0f;
    } else if ((m_animations & BrickAnim::Disappear) && m_fade < 1.0f) {
        const float p = m_fade;
        if (p > 0.5f) {
            // A squash before the fade.
            const float q = 2.0f * (1.0f - p);
            // Peaks at 0.25 when p = 0.75, giving scales 1.15 and 0.9, and is back to 0 at p =
            // 0.5, so the fade starts from normal size.
            const float r = (1.0f - q) * q;
            d.scaleX = 1.0f + 0.6f * r;
            d.scaleY = 1.0f - 0.4f * r;
        } else {
            d.alpha = 2.0f * p;
            d.scaleX = d.scaleY = 0.5f + 0.5f * d.alpha;
        }
    }
    if (GetBoxLevel(m_flags) == 0) {
        // Narrows by a quarter of the stretch: at 1.25 the height grows by 25 % and the width
        // shrinks by about 6 %.
        d.scaleX /= 1.0f + (m_stretch - 1.0f) * 0.25f;
        d.scaleY *= m_stretch;
    }
    return d;
}
