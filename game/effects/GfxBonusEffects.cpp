/*
 * Plays the effects of fired bonuses and carries their results onto the board. Start keeps the
 * layer and fetches images and particles, Update advances a clock until it returns kFinished, and
 * Draw computes the picture from that clock. The fluid, magnet and flying-magnet effects deliver
 * their result in the destructor, so deleting one early still breaks its cell or runs its
 * function. The row sweep breaks cells during Update and leaves the rest to its destructor, while
 * the two double-bonus effects call their function from Update alone. Life watches and brick
 * references are asked before the board is touched, since it may go first.
 */
#include "game/effects/GfxBonusEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/board/BoardImageNames.h"
#include "game/board/MatchBoard.h"
#include "game/effects/GfxFluids.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "game/effects/GfxUtility.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatchServices.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

constexpr float kPi = 3.1415925f;
constexpr int kDirect = 1;

float Alpha(const Opal::Graphics* g)
{
    return g ? g->color.a : 1.0f;
}

Opal::RectF Rect(const Opal::RectD& r)
{
    return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

// The brick's current drawing position; the origin once it is gone.
Opal::Vector2 Where(const GfxBrickRef& brick)
{
    const MatchBrick* b = brick.Get();
    return b ? b->GetPosition(false) : Opal::Vector2();
}

}  // namespace

// --- GfxBricksFluid ---------------------------------------------------------------

GfxBricksFluid::GfxBricksFluid(GridCell cell, MatchBrick& brick, GameMatchServices& match, Opal::Vector2 start,
                               Opal::Vector2 target)
    : m_match(&match), m_matchLife(match.GetLife()), m_brick(brick), m_cell(cell), m_target(target)
{
    m_brick.Hold();
    // The callback copies a watch on m_self beside the raw `this` and asks the watch first, so a
    // fluid arriving after this effect's deletion does nothing.
    auto fluid = std::make_unique<GfxFluids>(start, target, [this, self = m_self.Watch()] {
        if (self.IsAlive())
            OnFluidArrived();
    });
    // The one random value is both kept for GetStartDelay and handed to the fluid, so the two
    // agree on when the ribbon starts.
    m_startDelay = GfxRandRange(0.0f, kMaxWait);
    fluid->initialDelay = m_startDelay;
    AddFollowUp(std::move(fluid));
}

GfxBricksFluid::~GfxBricksFluid()
{
    // Ended before anything else, so a fluid that arrives while the cell is breaking no longer
    // calls into this half-destroyed object.
    m_self.End();
    m_brick.Release();
    if (m_matchLife.IsAlive())
        m_match->BreakCell(m_cell, kDirect);
}

bool GfxBricksFluid::Start(GfxLayer* layer)
{
    m_layer = layer;
    return true;
}

int GfxBricksFluid::Update(float /*dt*/)
{
    // m_hit is set by the fluid's callback, not by a clock here, so the effect has no time limit
    // of its own; without an arrival only the loss of the match or the brick ends it.
    return m_hit || !m_matchLife.IsAlive() || m_brick.IsGone() ? kFinished : kRunning;
}

void GfxBricksFluid::Draw(Opal::Graphics* graphics)
{
    m_brick.Draw(m_layer, graphics, Where(m_brick), 0.0f, 1.0f, 1.0f, Alpha(graphics));
}

void GfxBricksFluid::OnFluidArrived()
{
    // Only the first arrival counts; a second call adds no further burst, ripple or sound.
    if (m_hit)
        return;
    m_hit = true;
    // The burst is a follow-up and needs no layer here, whereas the ripple and the sound are
    // skipped when Start was given none.
    AddFollowUp(std::make_unique<GfxPyroSystem>("fluid_item_explode", m_target.x, m_target.y));
    if (m_layer) {
        m_layer->AddRipple("wave_distortion2", m_target.x, m_target.y);
        m_layer->GetFactory().PlaySound("BONUS_LIGHTNING_EXPLODE", 0.1f);
    }
}

// --- GfxBricksMagnet --------------------------------------------------------------

GfxBricksMagnet::GfxBricksMagnet(GridCell cell, MatchBrick& brick, float delay, float remaining,
                                 GameMatchServices& match)
    : m_delay(GfxLimits::Seconds(delay)),
      m_remaining(GfxLimits::Seconds(remaining)),
      m_cell(cell),
      m_brick(brick),
      m_match(&match),
      m_matchLife(match.GetLife())
{
    m_brick.Hold();
}

GfxBricksMagnet::~GfxBricksMagnet()
{
    m_brick.Release();
    m_distortion.Stop(false);
    if (m_matchLife.IsAlive())
        m_match->BreakCell(m_cell, kDirect);
}

bool GfxBricksMagnet::Start(GfxLayer* layer)
{
    m_layer = layer;
    return true;
}

int GfxBricksMagnet::Update(float dt)
{
    if (!m_matchLife.IsAlive() || m_brick.IsGone())
        return kFinished;
    // Both clocks run from the start together, not one after the other: with delay 0.2 and
    // remaining 0.5 the distortion shows from 0.2 s to 0.5 s. If remaining is the shorter, the
    // effect ends without a distortion.
    m_delay -= dt;
    m_remaining -= dt;
    if (m_delay <= 0.0f && !m_distortionStarted) {
        // Set before the brick and the layer are checked, so the distortion is tried once and not
        // again on later updates.
        m_distortionStarted = true;
        if (const MatchBrick* b = m_brick.Get(); b && m_layer) {
            const Opal::Vector2 p = b->GetPosition(true);
            m_distortion = m_layer->KeepRipple("bonus_magnet_distortion", p.x, p.y);
        }
    }
    return m_remaining <= 0.0f ? kFinished : kRunning;
}

void GfxBricksMagnet::Draw(Opal::Graphics* graphics)
{
    m_brick.Draw(m_layer, graphics, Where(m_brick), 0.0f, 1.0f, 1.0f, Alpha(graphics));
}

// --- GfxBricksMagnetFly -----------------------------------------------------------

GfxBricksMagnetFly::GfxBricksMagnetFly(MatchBrick& magnet, MatchBrick& target, GfxFunction onFinished)
    : m_onFinished(std::move(onFinished)), m_start(magnet.GetPosition(false)), m_target(target)
{
    m_target.Hold();
    // m_start was read in the initializer list, before this removal, so the flight begins where
    // the magnet stood.
    magnet.Remove();
    m_sign = GfxRandSign();
    m_duration = 0.8f + GfxRandFloat(0.16f) * m_sign;
}

GfxBricksMagnetFly::~GfxBricksMagnetFly()
{
    // The hold ends before the function runs, so the function meets a target this effect no longer
    // holds. The exchange empties m_onFinished before the call.
    m_target.Release();
    // The function reaches into the board: not once the board is gone.
    if (m_onFinished && !m_target.IsGone())
        std::exchange(m_onFinished, nullptr)();
}

bool GfxBricksMagnetFly::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (layer)
        m_image = layer->GetImage(BrickImageName(BrickKind::Magnet).c_str());
    return true;
}

int GfxBricksMagnetFly::Update(float dt)
{
    if (m_target.IsGone())
        return kFinished;
    m_elapsed += dt;
    // The last tenth of the flight fades the picture from 1 to 0. With a duration of 0.8 s the
    // fade starts at 0.72 s, and at 0.76 s m_fade is 0.5.
    if (m_elapsed >= 0.9f * m_duration)
        m_fade = 1.0f - (m_elapsed - 0.9f * m_duration) / (0.1f * m_duration);
    return m_elapsed >= m_duration ? kFinished : kRunning;
}

Opal::Vector2 GfxBricksMagnetFly::GetFlightPosition() const
{
    // The target's position is read anew on each call, so the flight bends after a target that is
    // itself moving. Clamping the time to the duration keeps the easing from running past its end.
    const Opal::Vector2 p = Where(m_target);
    const float t = std::min(m_elapsed, m_duration);
    return {Tween::Back::InOut(t, m_start.x, p.x, m_duration), Tween::Back::InOut(t, m_start.y, p.y, m_duration)};
}

void GfxBricksMagnetFly::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    m_target.Draw(m_layer, graphics, Where(m_target), 0.0f, 1.0f, 1.0f, Alpha(graphics));
    Opal::Image* image = m_image.Get();
    if (!image)
        return;
    const Opal::Vector2 at = GetFlightPosition();
    // The tilt follows half a sine wave: none at the start, about one radian halfway and none on
    // landing, to the side m_sign chose. The scale depends on m_fade instead, so it stays at 1
    // until the fade begins, peaks at 1.5 when m_fade is 0.5 and is back at 1 at the end.
    const float rotation = FastSin(m_elapsed / m_duration * kPi) * m_sign;
    const float scale = 1.0f + 0.5f * FastSin(m_fade * kPi);
    const GfxDrawState saved(*graphics);
    graphics->SetColorizeImages(true);
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, m_fade * graphics->color.a));
    Opal::Transform t;
    t.Scale(scale, scale);
    t.RotateRadFast(rotation);
    graphics->DrawImageTransformedRect(image, t, Rect(image->GetAnimCelRect(0)), at.x, at.y, true);
}

// --- GfxBricksRowCol --------------------------------------------------------------

GfxBricksRowCol::GfxBricksRowCol(GridCell cell, int first, int last, bool vertical, GameMatchServices& match,
                                 MatchBoard& board)
    : m_cell(cell), m_match(&match), m_board(&board), m_life(board.GetLife()), m_vertical(vertical)
{
    const int length = vertical ? board.GetRows() : board.GetColumns();
    // Leaves m_pending empty and both times at 0, so the effect breaks nothing and simply finishes
    // after 0.3 s.
    if (!board.IsInside(cell.column, cell.row) || length <= 0)
        return;
    // A line outside the board, or reversed, sweeps only what lies inside.
    first = std::clamp(first, 0, length - 1);
    last = std::clamp(last, 0, length - 1);
    if (last < first)
        std::swap(first, last);
    m_centreIndex = vertical ? cell.row : cell.column;
    m_centre = board.GetCellCenter(cell.column, cell.row);
    const GridCell a = CellAt(first);
    const GridCell b = CellAt(last);
    m_end[0] = board.GetCellCenter(a.column, a.row);
    m_end[1] = board.GetCellCenter(b.column, b.row);
    m_time1 = float(std::abs(m_centreIndex - first)) * kPerCell;
    m_time2 = float(std::abs(m_centreIndex - last)) * kPerCell;
    m_pending.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i)
        m_pending.push_back({float(std::abs(m_centreIndex - i)) * kPerCell + kLead, i});
}

GfxBricksRowCol::~GfxBricksRowCol()
{
    // A positive delay marks a cell not yet reached. Every entry starts at kLead or more, so none
    // begins as reached, and a cell already passed is not broken a second time here.
    if (m_life.IsAlive()) {
        // A cleared sweep still breaks its whole line.
        for (const Pending& p : m_pending)
            if (p.delay > 0.0f)
                m_match->BreakCell(CellAt(p.index), kDirect);
    }
    for (int k = 0; k < 2; ++k) {
        m_distortion[k].Stop(false);
        m_fly[k].Stop(false);
    }
}

GridCell GfxBricksRowCol::CellAt(int index) const
{
    return m_vertical ? GridCell{m_cell.column, index} : GridCell{index, m_cell.row};
}

int GfxBricksRowCol::GetPendingCount() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const Pending& p) { return p.delay > 0.0f; }));
}

bool GfxBricksRowCol::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (!layer)
        return true;
    // Slot 0 is the rocket to the lower index (left or top) and slot 1 the one to the higher.
    // m_end, m_distortion, m_fly and the bits of m_arrived use the same numbering.
    m_image[0] = layer->GetImage(m_vertical ? "GFX_ROW_TOP" : "GFX_ROW_LEFT");
    m_image[1] = layer->GetImage(m_vertical ? "GFX_ROW_BOTTOM" : "GFX_ROW_RIGHT");
    for (int k = 0; k < 2; ++k) {
        m_distortion[k] = layer->KeepRipple("bonus_row_distortion", m_centre.x, m_centre.y);
        m_fly[k] = layer->KeepPyro("bonus_row_fly", m_centre.x, m_centre.y);
        const float sign = k == 0 ? -500.0f : 500.0f;
        m_fly[k].SetEmitterVector(m_vertical ? 0.0f : sign, m_vertical ? sign : 0.0f);
    }
    return true;
}

void GfxBricksRowCol::Pass(int index)
{
    // Over the cell: its brick is pushed away from the bonus cell, the
    // bricks beside the line are nudged, the cell breaks and flashes.
    const GridCell c = CellAt(index);
    // The bonus cell itself is not above m_centreIndex, so its brick is pushed the same way as
    // those at lower indices.
    const float away = index > m_centreIndex ? 1.5f : -1.5f;
    MatchBoard& board = *m_board;
    board.GetBrick(c.column, c.row).StartPulse(0.0f, m_vertical ? 0.0f : away, m_vertical ? away : 0.0f);
    for (int side = -1; side <= 1; side += 2) {
        const GridCell n = m_vertical ? GridCell{c.column + side, c.row} : GridCell{c.column, c.row + side};
        // A line along the board's edge has a neighbour outside the board on one side, so the cell
        // is tested before its brick is asked for.
        if (!board.IsOpenCell(n.column, n.row, false))
            continue;
        const float nudge = side < 0 ? -0.25f : 0.25f;
        board.GetBrick(n.column, n.row).StartPulse(0.0f, m_vertical ? nudge : 0.0f, m_vertical ? 0.0f : nudge);
    }
    // The pulses come first because this call can change the board or even end its life, after
    // which `board` must not be used.
    m_match->BreakCell(c, kDirect);
    // Breaking may have fired bonuses that replaced nothing of the board
    // but could have ended its life (a level restarted from a listener).
    if (m_life.IsAlive())
        board.GetCell(c.column, c.row).StartHit(0.0f);
}

int GfxBricksRowCol::Update(float dt)
{
    if (!m_life.IsAlive())
        return kFinished;
    m_elapsed += dt;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        Pending& p = m_pending[i];
        if (p.delay <= 0.0f)
            continue;
        // The delay drops to zero or below before Pass runs, so the cell already counts as reached
        // while its break is being handled. One long dt can pass several cells in a single update,
        // in index order.
        p.delay -= dt;
        if (p.delay <= 0.0f) {
            Pass(p.index);
            if (!m_life.IsAlive())
                return kFinished;
        }
    }
    // Both flights must be over, with kAfter left for the fade at the ends. The longest delay is
    // kLead plus the longer flight, so each cell has been passed by then and the list can be
    // emptied.
    if (m_elapsed - kLead - kAfter >= m_time1 && m_elapsed - kLead - kAfter >= m_time2) {
        m_pending.clear();
        return kFinished;
    }
    return kRunning;
}

void GfxBricksRowCol::DrawRocket(Opal::Graphics* g, int k, float a)
{
    const float time = k == 0 ? m_time1 : m_time2;
    Opal::Image* image = m_image[k].Get();
    // Draw lets only a positive `a` through, so inside this branch `time` is above zero and the
    // division holds. A bonus at the very end of its line has time 0 for that rocket, which goes
    // straight to the arrival part below.
    if (a < time) {
        // The rocket moves at even speed, and Pass uses the same kPerCell plus the kLead that Draw
        // takes off, so a cell breaks as the rocket is over it.
        const Opal::Vector2 at = m_centre + (m_end[k] - m_centre) * (a / time);
        Opal::Transform t;
        // For the first 0.2 s the rocket stretches along its line and narrows across it. At 0.1 s,
        // q is about 1, giving 1.2 along and 0.5 across, or 1.92 and 0.8 once m_scale of 1.6 is
        // applied.
        if (a < 0.2f) {
            const float q = FastSinPrecise(a / 0.2f * 3.1415f);
            const float across = 1.0f - 0.5f * q;
            const float along = 1.0f + 0.2f * q;
            t.Scale(m_vertical ? across : along, m_vertical ? along : across);
        }
        t.Scale(m_scale, m_scale);
        if (image)
            g->DrawImageTransformed(image, t, at.x, at.y, true);
        const Opal::PointF ripple = m_layer ? m_layer->RipplePoint(at.x, at.y) : Opal::PointF(at.x, at.y);
        m_distortion[k].SetPosition(ripple.x, ripple.y);
        m_fly[k].SetPosition(at.x, at.y);
        return;
    }
    // After arrival the rocket shrinks and fades at its end cell over 0.2 s: 0.05 s after landing
    // f is 0.75.
    const float f = 1.0f - (a - time) / 0.2f;
    if (f > 0.0f && image) {
        const GfxDrawState saved(*g);
        g->SetColorizeImages(true);
        g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, f * g->color.a));
        Opal::Transform t;
        t.Scale(m_scale * f, m_scale * f);
        g->DrawImageTransformed(image, t, m_end[k].x, m_end[k].y, true);
    }
    m_distortion[k].Stop(false);
    m_fly[k].Stop(false);
    // This part runs on each draw after arrival, so one bit per rocket keeps the vanishing burst
    // to a single one.
    if (!(m_arrived & (1 << k))) {
        m_arrived |= 1 << k;
        if (m_layer)
            m_layer->AddPyroToLayer("GfxTopmost", "bonus_row_disappear", m_end[k].x, m_end[k].y);
    }
}

void GfxBricksRowCol::Draw(Opal::Graphics* graphics)
{
    // Nothing is drawn during the lead. The held particles are moved and stopped from here, not
    // from Update, so a sweep that is never drawn leaves them at the bonus cell until its
    // destructor stops them.
    const float a = m_elapsed - kLead;
    if (!graphics || a <= 0.0f)
        return;
    DrawRocket(graphics, 0, a);
    DrawRocket(graphics, 1, a);
}

// --- GfxDoubleBombExplode ---------------------------------------------------------

GfxDoubleBombExplode::GfxDoubleBombExplode(MatchBrick& a, MatchBrick& b, GfxFunction onFinished)
    : m_onFinished(std::move(onFinished)),
      m_a(a.GetPosition(false)),
      m_b(b.GetPosition(false)),
      m_middle((m_a + m_b) * 0.5f),
      m_brickA(a),
      m_brickB(b)
{
    m_brickA.Hold();
    m_brickB.Hold();
}

GfxDoubleBombExplode::~GfxDoubleBombExplode()
{
    // Runs however the effect ended, so the bricks go even when it was cleared before the function
    // was called. A brick already gone yields null and is skipped.
    for (const GfxBrickRef* r : {&m_brickA, &m_brickB}) {
        if (MatchBrick* brick = r->Get()) {
            brick->Remove();
            brick->Delay(0.2f);
        }
    }
    m_distortion.Stop(false);
}

void GfxDoubleBombExplode::StartParticles(GfxLayer* layer)
{
    if (!layer)
        return;
    layer->AddPyroToLayer("GfxBoard", "bonus_double_explode", m_middle.x, m_middle.y);
    m_distortion = layer->KeepRipple("bonus_double_distortion", m_middle.x, m_middle.y);
}

bool GfxDoubleBombExplode::Start(GfxLayer* layer)
{
    m_layer = layer;
    StartParticles(layer);
    return true;
}

void GfxDoubleBombExplode::Finish()
{
    // The function is moved out before the call, so it cannot run twice even if the call leads
    // back here. When the board is gone it is dropped uncalled.
    GfxFunction f = std::exchange(m_onFinished, nullptr);
    if (f && !m_brickA.IsGone())
        f();
}

int GfxDoubleBombExplode::Update(float dt)
{
    if (m_brickA.IsGone())
        return kFinished;
    // m_t is the share of the duration that has passed, 0 to 1, not seconds; GetPlaces is written
    // for that range.
    m_t += dt / kDuration;
    if (m_t < 1.0f)
        return kRunning;
    Finish();
    return kFinished;
}

void GfxDoubleBombExplode::GetPlaces(Opal::Vector2& a, float& scaleA, Opal::Vector2& b, float& scaleB) const
{
    // A sine with a quarter-turn lead, in effect a cosine: e is 1 at the start and about 0 at m_t
    // of 1/7, 3/7, 5/7 and 1. The bricks thus cross the middle three times and meet there at the
    // end. At m_t 0, `a` equals m_b and `b` equals m_a.
    const float e = FastSin(m_t * kPi * 3.5f + 1.57075f);
    const Opal::Vector2 d = (m_b - m_a) * e;
    // Widens the swing and enlarges both bricks towards half time, where the factor on d is 0.8
    // instead of 0.5 and the base scale is 1.3.
    const float r = 0.3f * FastSin(m_t * kPi);
    const float base = 1.0f + r;
    a = m_middle + d * (0.5f + r);
    b = m_middle - d * (0.5f + r);
    // The scales pulse a quarter wave apart, so the larger brick changes during the swing, and
    // with it the one Draw puts on top.
    scaleA = base + 0.3f * FastSin(m_t * kPi * 3.5f);
    scaleB = base + 0.3f * FastCos(m_t * kPi * 3.5f);
}

void GfxDoubleBombExplode::Draw(Opal::Graphics* graphics)
{
    Opal::Vector2 a;
    Opal::Vector2 b;
    float sa = 1.0f;
    float sb = 1.0f;
    GetPlaces(a, sa, b, sb);
    const float alpha = Alpha(graphics);
    // The larger one on top; A on top when they are equal.
    if (sb > sa) {
        m_brickA.Draw(m_layer, graphics, a, 0.0f, sa, sa, alpha);
        m_brickB.Draw(m_layer, graphics, b, 0.0f, sb, sb, alpha);
    } else {
        m_brickB.Draw(m_layer, graphics, b, 0.0f, sb, sb, alpha);
        m_brickA.Draw(m_layer, graphics, a, 0.0f, sa, sa, alpha);
    }
}

// --- GfxDoubleExplode -------------------------------------------------------------

GfxDoubleExplode::GfxDoubleExplode(MatchBrick& a, MatchBrick& b, GfxFunction onFinished)
    : GfxDoubleBombExplode(a, b, std::move(onFinished)), m_angle(FastAtan2(m_b.x - m_a.x, m_b.y - m_a.y))
{}

bool GfxDoubleExplode::Start(GfxLayer* layer)
{
    m_layer = layer;
    m_path.Reset();
    // The curve gives the distance from the middle: 0 leaves a brick at its own place, 1 takes it
    // twice as far out, -1 brings it to the middle. Bricks at x 100 and 200 spread to 50 and 250
    // at m_t 0.7, then meet at 150.
    m_path.AddPoint(0.0f, 0.0f);
    m_path.AddPoint(0.7f, 1.0f);
    m_path.AddPoint(1.0f, -1.0f);
    m_path.Prepare();
    StartParticles(layer);
    if (layer)
        m_lightning = layer->GetImage("GFX_LIGHTNING_ANIM");
    return true;
}

int GfxDoubleExplode::Update(float dt)
{
    if (m_brickA.IsGone())
        return kFinished;
    // Same steps as the base Update, but kDuration here is this class's 1 s; the base code is
    // bound to its own 0.4 s, so it cannot serve both.
    m_t += dt / kDuration;
    if (m_t < 1.0f)
        return kRunning;
    Finish();
    return kFinished;
}

void GfxDoubleExplode::GetPlaces(Opal::Vector2& a, Opal::Vector2& b, float& scale, float& alpha)
{
    const float s = m_path.Evaluate(m_t);
    a = m_a + (m_a - m_middle) * s;
    b = m_b + (m_b - m_middle) * s;
    scale = 1.0f + 0.25f * FastSin(m_t * kPi);
    // Over the last twentieth both bricks shrink to nothing as they meet.
    if (m_t > 0.95f)
        scale *= (1.0f - m_t) / (1.0f - 0.95f);
    // The bolt fades in until 0.15, stays full until 0.7 and fades out by 1, so it is already
    // dimming when the bricks turn inwards.
    alpha = m_t < 0.15f ? m_t / 0.15f : m_t > 0.7f ? (1.0f - m_t) / 0.3f : 1.0f;
}

void GfxDoubleExplode::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    Opal::Vector2 a;
    Opal::Vector2 b;
    float scale = 1.0f;
    float bolt = 1.0f;
    GetPlaces(a, b, scale, bolt);
    const float alpha = Alpha(graphics);
    m_brickA.Draw(m_layer, graphics, a, 0.0f, scale, scale, alpha);
    m_brickB.Draw(m_layer, graphics, b, 0.0f, scale, scale, alpha);
    Opal::Image* image = m_lightning.Get();
    // The height is a divisor in the stroke's scale below, so an image without one draws no bolt.
    if (!image || image->GetCelHeight() <= 0)
        return;
    const Opal::Vector2 d = a - b;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const GfxDrawState saved(*graphics);
    graphics->SetColorizeImages(true);
    graphics->SetDrawMode(1);
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, bolt * alpha));
    // Two strokes make up the bolt, the second flipped and shifted to the opposite side. They step
    // through the cels at different speeds: at m_t 0.5 the first asks for 12 and the second for
    // 15.
    for (int stroke = 0; stroke < 2; ++stroke) {
        const float sign = stroke == 0 ? 1.0f : -1.0f;
        Opal::Transform t;
        // Stretches the cel's height to the current distance between the bricks, so the bolt spans
        // them while they move.
        t.Scale(1.0f, sign * length / float(image->GetCelHeight()));
        t.Translate(sign * 5.0f, 0.0f);
        t.RotateRadFast(m_angle);
        const int time = stroke == 0 ? int(m_t * 25.0f) : int(m_t * 30.0f);
        graphics->DrawImageTransformedRect(image, t, Rect(image->GetAnimCelRect(time)), m_middle.x, m_middle.y, true);
    }
}
