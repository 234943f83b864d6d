/*
 * Animates bricks that change place or kind while the board's own state is set around the
 * animation. The constructors take the bricks, and the swap, exchange and kind change also hold
 * them until their destructors release them. Update advances a clock, and Draw places the bricks
 * from that clock and from positions stored earlier, mostly without asking the board. What must
 * happen even if an effect is cleared early, such as showing a hidden brick, setting the new kind
 * or reporting a landing, is done in the destructors.
 */
#include "game/effects/GfxBrickMoves.h"

#include <memory>

#include "engine/math/FastMath.h"
#include "game/board/MatchBoard.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxRandom.h"
#include "game/effects/GfxUtility.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/graphics/Graphics.h"

namespace {

constexpr float kPi = 3.1415925f;
constexpr int kLinear = 0;
constexpr int kSine = 1;

Opal::Vector2 Lerp(Opal::Vector2 a, Opal::Vector2 b, float t)
{
    return a + (b - a) * t;
}

float Alpha(const Opal::Graphics* g)
{
    return g ? g->color.a : 1.0f;
}

}  // namespace

// --- GfxBricksSwap ---------------------------------------------------------------

GfxBricksSwap::GfxBricksSwap(MatchBoard& board, Opal::Vector2 positionA, Opal::Vector2 positionB, MatchBrick& brickA,
                             MatchBrick& brickB, SwapEffectMode mode)
    : m_board(&board),
      m_life(board.GetLife()),
      m_a(positionA),
      m_b(positionB),
      m_brickA(brickA),
      m_brickB(brickB),
      m_mode(mode)
{
    m_brickA.Hold();
    m_brickB.Hold();
}

GfxBricksSwap::~GfxBricksSwap()
{
    m_brickA.Release();
    m_brickB.Release();
    // Reported on every ending, finished or cleared, but after both holds are released and only
    // while the board lives.
    if (m_life.IsAlive())
        m_board->SetLanded();
}

bool GfxBricksSwap::Start(GfxLayer* layer)
{
    m_layer = layer;
    switch (m_mode) {
    // The tweener writes straight into m_t, the share of the way each brick has gone towards the
    // other's place.
    case SwapEffectMode::Exchange: m_tweener.TweenTo(&m_t, 1.0f, kStep, kSine, Tween::kInOut, 0.0f); break;
    case SwapEffectMode::ThereAndBack:
        m_tweener.TweenTo(&m_t, 1.0f, kStep, kSine, Tween::kIn, 0.0f);
        // Delayed by one step, so it takes over as the tween to 1 ends. m_t2 runs beside the first
        // half only as a clock, reaching 1 when the bricks turn back.
        m_tweener.TweenTo(&m_t, 0.0f, kStep, kSine, Tween::kOut, kStep);
        m_tweener.TweenTo(&m_t2, 1.0f, kStep, kLinear, Tween::kOut, 0.0f);
        break;
    case SwapEffectMode::Push:
        // The bricks lean three tenths of the way towards each other and return, each half taking
        // half a step.
        m_tweener.TweenTo(&m_t, 0.3f, kStep * 0.5f, kSine, Tween::kIn, 0.0f);
        m_tweener.TweenTo(&m_t, 0.0f, kStep * 0.5f, kSine, Tween::kOut, kStep * 0.5f);
        break;
    }
    if (layer && m_life.IsAlive()) {
        const MatchBrick* a = m_brickA.Get();
        const MatchBrick* b = m_brickB.Get();
        if (a && b) {
            const Opal::Vector2 mid = Lerp(a->GetPosition(true), b->GetPosition(true), 0.5f);
            layer->AddPyro("bricks_swap", mid.x, mid.y);
        }
    }
    return true;
}

int GfxBricksSwap::Update(float dt)
{
    if (!m_life.IsAlive())
        return kFinished;
    m_tweener.Update(dt);
    // The effect has no duration of its own: it is over when the tweener holds no more tweens,
    // whichever mode filled it.
    return m_tweener.GetCount() == 0 ? kFinished : kRunning;
}

bool GfxBricksSwap::IsBOnTop() const
{
    // A is on top on the way there and B on the way back; in the other modes A stays on top
    // throughout.
    return m_mode == SwapEffectMode::ThereAndBack && m_t2 >= 1.0f;
}

void GfxBricksSwap::Draw(Opal::Graphics* graphics)
{
    // Zero at both ends and 1 halfway, where A is drawn at 1.2 and B at 0.8 as if passing over and
    // under. A push stops at m_t 0.3, so it reaches only about 1.16 and 0.84.
    const float s = FastSinPrecise(m_t * kPi);
    const float alpha = Alpha(graphics);
    auto drawA = [&] {
        m_brickA.Draw(m_layer, graphics, Lerp(m_a, m_b, m_t), 0.0f, 1.0f + 0.2f * s, 1.0f + 0.2f * s, alpha);
    };
    auto drawB = [&] {
        m_brickB.Draw(m_layer, graphics, Lerp(m_b, m_a, m_t), 0.0f, 1.0f - 0.2f * s, 1.0f - 0.2f * s, alpha);
    };
    if (IsBOnTop()) {
        drawA();
        drawB();
    } else {
        drawB();
        drawA();
    }
}

// --- GfxBricksExchange -------------------------------------------------------------

GfxBricksExchange::GfxBricksExchange(Opal::Vector2 startA, Opal::Vector2 startB, Opal::Vector2 endA, Opal::Vector2 endB,
                                     MatchBrick& brickA, MatchBrick& brickB, Opal::Vector2 control)
    : m_startA(startA),
      m_startB(startB),
      m_endA(endA),
      m_endB(endB),
      m_control(control),
      m_brickA(brickA),
      m_brickB(brickB)
{
    m_brickA.Hold();
    m_brickB.Hold();
}

GfxBricksExchange::~GfxBricksExchange()
{
    for (const GfxBrickRef* r : {&m_brickA, &m_brickB}) {
        r->Release();
        // Asked again for each brick, since one that is gone gives null and gets no delay.
        if (MatchBrick* b = r->Get())
            b->Delay(0.02f);
    }
}

bool GfxBricksExchange::Start(GfxLayer* layer)
{
    m_layer = layer;
    // A negative start is the wait: the bricks stay in place for 0.3 to 0.45 s, then fly for one
    // second as m_t goes from 0 to 1.
    m_t = GfxRandRange(-0.45f, -0.3f);
    return true;
}

int GfxBricksExchange::Update(float dt)
{
    if (m_brickA.IsGone())
        return kFinished;
    m_t += dt;
    auto highlight = [this](Opal::Vector2 p) {
        AddFollowUp(std::make_unique<GfxPyroSystem>("brick_exchange_hilight", p.x, p.y));
    };
    // The flag keeps this to one pair of highlights, 0.1 to 0.25 s after the start. The pair at
    // the end places appears only if the flight is completed, not when the effect is cleared.
    if (!m_highlighted && m_t >= -0.2f) {
        m_highlighted = true;
        highlight(m_startA);
        highlight(m_startB);
    }
    if (m_t >= 1.0f) {
        highlight(m_endA);
        highlight(m_endB);
        return kFinished;
    }
    return kRunning;
}

void GfxBricksExchange::Draw(Opal::Graphics* graphics)
{
    const float alpha = Alpha(graphics);
    if (m_t <= 0.0f) {
        // Waiting: the bricks shake harder as the flight nears.
        Opal::Vector2 a = m_startA;
        Opal::Vector2 b = m_startB;
        // Shakes only in even hundredths of a second, so the bricks jitter in bursts: -0.30
        // shakes, -0.31 does not. The strength k grows from 1.8 at m_t -0.4 to 3 at 0.
        if (int(m_t * 100.0f) % 2 == 0) {
            const float k = (m_t + 1.0f) * 3.0f;
            a = a + Opal::Vector2(GfxRandFloat(1.0f) * k, GfxRandFloat(1.0f) * k);
            b = b + Opal::Vector2(GfxRandFloat(1.0f) * k, GfxRandFloat(1.0f) * k);
        }
        m_brickA.Draw(m_layer, graphics, a, 0.0f, 1.0f, 1.0f, alpha);
        m_brickB.Draw(m_layer, graphics, b, 0.0f, 1.0f, 1.0f, alpha);
        return;
    }
    // Eased progress drives both path and spin, so the one full turn ends upright on arrival. The
    // scale uses plain m_t and dips to 0.8 halfway.
    const float m = CosineInterpolate(0.0f, 1.0f, m_t);
    const float angle = m * 2.0f * kPi;
    const float scale = 1.0f - FastSin(m_t * kPi) * 0.2f;
    auto along = [&](Opal::Vector2 start, Opal::Vector2 end) {
        // A quadratic Bezier curve through nested blends. Both bricks share the control point; at
        // m 0.5 each stands at a quarter of its start, half of the control point and a quarter of
        // its end.
        return Lerp(Lerp(start, m_control, m), Lerp(m_control, end, m), m);
    };
    m_brickA.Draw(m_layer, graphics, along(m_startA, m_endA), angle, scale, scale, alpha);
    m_brickB.Draw(m_layer, graphics, along(m_startB, m_endB), angle, scale, scale, alpha);
}

// --- GfxBricksPath -----------------------------------------------------------------

GfxBricksPath::GfxBricksPath(MatchBoard& board, GridCell from, GridCell to, bool shown)
    : m_brick(board.GetBrick(to.column, to.row)),
      m_shown(shown),
      m_from(board.GetBrick(from.column, from.row).GetPosition(true))
{
    // The travelling brick is taken from the `to` cell, so the board must already have it there;
    // `from` supplies only a position.
    MatchBrick& brick = board.GetBrick(to.column, to.row);
    if (shown) {
        brick.StartAppear(0.65f);
        return;
    }
    // Unless shown, the brick is set back to the old place and makes the move itself. There is
    // nothing to draw here, and Start returns false.
    brick.SetPosition(m_from.x, m_from.y);
    brick.MoveTo(to.column, to.row, false);
}

bool GfxBricksPath::Start(GfxLayer* layer)
{
    m_layer = layer;
    return m_shown;
}

int GfxBricksPath::Update(float dt)
{
    m_elapsed += dt;
    return m_elapsed >= kDuration || m_brick.IsGone() ? kFinished : kRunning;
}

void GfxBricksPath::Draw(Opal::Graphics* graphics)
{
    // The ghost at the old place is gone after 0.125 s, when `a` reaches 1. At half that time its
    // alpha is 0.5 and its scale about 0.65, on the way to 0.5.
    const float a = m_elapsed * 8.0f;
    const float scale = 1.0f - FastSinPrecise(a * kPi * 0.5f) * 0.5f;
    m_brick.Draw(m_layer, graphics, m_from, 0.0f, scale, scale, (1.0f - a) * Alpha(graphics));
}

// --- GfxBricksTeleport -------------------------------------------------------------

GfxBricksTeleport::GfxBricksTeleport(MatchBoard& board, GridCell from, GridCell to)
    : m_brick(board.GetBrick(to.column, to.row)),
      m_from(board.GetBrick(from.column, from.row).GetPosition(true)),
      m_to(board.GetBrick(to.column, to.row).GetPosition(true)),
      m_halfCell(board.GetGrid() ? float(board.GetGrid()->GetCellHeight()) * 0.5f : 0.0f)
{
    // Hidden until the destructor shows it again, so clearing the effect early cannot leave the
    // brick invisible. As in GfxBricksPath, it must already be in the `to` cell.
    board.GetBrick(to.column, to.row).SetVisible(false);
}

GfxBricksTeleport::~GfxBricksTeleport()
{
    if (MatchBrick* b = m_brick.Get())
        b->SetVisible(true);
}

bool GfxBricksTeleport::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (layer) {
        layer->AddPyro("teleport_in", m_from.x, m_from.y + m_halfCell);
        layer->AddPyro("teleport_out", m_to.x, m_to.y - m_halfCell);
    }
    return true;
}

int GfxBricksTeleport::Update(float dt)
{
    m_elapsed += dt;
    return m_elapsed >= kDuration || m_brick.IsGone() ? kFinished : kRunning;
}

void GfxBricksTeleport::Draw(Opal::Graphics* graphics)
{
    const MatchBrick* brick = m_brick.Get();
    if (!brick)
        return;
    const float b = m_elapsed * 8.0f;
    const float c = Tween::Cubic::InOut(b, 0.0f, 1.0f, 1.0f);
    const float alpha = Alpha(graphics);
    // Two copies cross-fade over 0.125 s. The old one sinks half a cell and shrinks to 0.5 while
    // the new one grows from 0.5 to 1. Their alphas are 1 - c and c; at b 0.5 both are half
    // visible at scale 0.75.
    const float shrink = 1.0f - 0.5f * b;
    m_brick.Draw(m_layer, graphics, {m_from.x, m_from.y + m_halfCell * b}, 0.0f, shrink, shrink, (1.0f - c) * alpha);
    const float r = 0.5f + 0.5f * b;
    m_brick.Draw(m_layer, graphics, brick->GetPosition(false), 0.0f, r, r, c * alpha);
}

// --- GfxChangeBrick ----------------------------------------------------------------

GfxChangeBrick::GfxChangeBrick(MatchBrick& brick, int kind, float duration)
    : m_brick(brick), m_duration(duration), m_kind(kind)
{
    m_brick.Hold();
}

GfxChangeBrick::~GfxChangeBrick()
{
    // Makes the change certain: an effect cleared before its halfway point still leaves the brick
    // with the new kind.
    SetNewKind();
    m_brick.Release();
}

void GfxChangeBrick::SetNewKind() const
{
    if (MatchBrick* b = m_brick.Get()) {
        b->SetKind(m_kind);
        b->SetSack(0);
    }
}

bool GfxChangeBrick::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (const MatchBrick* b = m_brick.Get())
        m_position = b->GetPosition(true);
    return true;
}

int GfxChangeBrick::Update(float dt)
{
    if (m_brick.IsGone())
        return kFinished;
    // m_t is a share of m_duration, which must be above zero. From the halfway point the kind is
    // set on each update, so a kind given by other code in that time is overwritten.
    m_t += dt / m_duration;
    if (m_t > 0.5f)
        SetNewKind();
    return m_t > 1.0f ? kFinished : kRunning;
}

void GfxChangeBrick::Draw(Opal::Graphics* graphics)
{
    // Shrinks to nothing by half time, then jumps to 5 and settles at 1. Alpha is zero at half
    // time, which hides both the jump and the change of kind. At m_t 0.75 the scale is about 2.17
    // and the alpha about 0.29.
    const float scale = m_t < 0.5f ? 1.0f - FastSin(m_t * kPi) : 5.0f - 4.0f * FastSin((m_t - 0.5f) * kPi);
    m_brick.Draw(m_layer, graphics, m_position, 0.0f, scale, scale, 1.0f - FastSin(m_t * kPi));
}

bool GfxChangeButterfly::Start(GfxLayer* layer)
{
    // Must come first: the base Start fills m_position, where the particles below are placed.
    GfxChangeBrick::Start(layer);
    if (layer && !m_brick.IsGone()) {
        layer->AddGfx(std::make_unique<GfxPyroSystem>("butterfly_appear", m_position.x, m_position.y));
        layer->GetFactory().PlaySound("BOARD_BUTTERFLY_APPEAR", 0.1f);
    }
    return true;
}
