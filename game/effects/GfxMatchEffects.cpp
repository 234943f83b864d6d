/*
 * Plays the board's short match animations and, for the collapse, the beam and the chain, carries
 * out the change to the bricks that goes with them. That change is tied to the effect's life:
 * constructors hit or hold bricks, and destructors finish what Update has not done, so the board
 * ends up the same when an effect is dropped early. Start fetches pictures and works out places
 * and times, Update moves one clock on, and Draw derives size, place and alpha from that clock.
 * Bricks are reached through refs that are asked before use, because the board can go before the
 * effect does.
 */
#include "game/effects/GfxMatchEffects.h"

#include <algorithm>
#include <utility>

#include "engine/math/Color.h"
#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/board/BoardImageNames.h"
#include "game/board/MatchBoard.h"
#include "game/boardview/MatchBrickRenderer.h"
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

constexpr float kPi = FastMathConstants::kPi;
constexpr int kMatch = 0;
constexpr int kDirect = 1;

Opal::RectF Rect(const Opal::RectD& r)
{
    return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

// Bomb4 takes the default branch. The caller asks just when a bomb is made, so kind 0 does not get
// here.
const char* CollapseSound(int bombKind)
{
    switch (bombKind) {
    case BrickKind::Bomb1: return "BOARD_MATCH_BRICKS4";
    case BrickKind::Bomb2: return "BOARD_MATCH_BRICKS5";
    case BrickKind::Bomb3: return "BOARD_MATCH_BRICKS6";
    default: return "BOARD_MATCH_BRICKS7";
    }
}

// The picture names of the four bombs and the collapse's distortion, made at
// start-up rather than by the first collapse, in the middle of play.
const KString kBombImageNames[] = {BrickImageName(BrickKind::Bomb1), BrickImageName(BrickKind::Bomb2),
                                   BrickImageName(BrickKind::Bomb3), BrickImageName(BrickKind::Bomb4)};
const KString kCollapseDistortion = "match_collapse_distortion";

// The index relies on the four bomb kinds being consecutive, in the order of the table; the clamp
// keeps any other kind inside the table.
const KString& BombImageName(int bombKind)
{
    return kBombImageNames[std::clamp(bombKind - BrickKind::Bomb1, 0, 3)];
}

GfxExplodeBonus::Switch g_blurSwitch = nullptr;

}  // namespace

// --- GfxMatchCollapse -----------------------------------------------------------------

int GfxMatchCollapse::BombKindForSize(int size)
{
    if (size < 4)
        return 0;
    // Size 5 gives Bomb1 + 1, which is Bomb2, and size 6 gives Bomb3. From 7 on the result stays
    // at Bomb4, so a huge group cannot run past the last bomb.
    return size >= 7 ? BrickKind::Bomb4 : BrickKind::Bomb1 + (size - 4);
}

// For 81 cells this readies 27 effects and 81 brick looks, then 81 / 3 = 27 lists of room 4, 81 /
// 5 = 16 of room 8, 81 / 9 = 9 of room 12 and so on, until a list would outgrow the pool's largest
// block.
void GfxMatchCollapse::ReserveForBoard(std::size_t cells)
{
    constexpr std::size_t kSmallestGroup = 3;
    KBlockPool::reserve(sizeof(GfxMatchCollapse), cells / kSmallestGroup);
    KBlockPool::reserve(sizeof(MatchBrickRendererImage), cells);
    // A list of room r holds a group of more than r - kListStep cells: at
    // most that many such groups fit on the board at once. Longer lists
    // than the pool keeps come from the heap.
    for (std::size_t room = kListStep; room * sizeof(Joined) <= KBlockPool::kLargest; room += kListStep)
        KBlockPool::reserve(room * sizeof(Joined), cells / std::max(kSmallestGroup, room - kListStep + 1));
}

GfxMatchCollapse::GfxMatchCollapse(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                                   GridCell target)
    : m_visible(match.IsVisible())
{
    // Rounded up to the sizes ReserveForBoard prepared: a group of 5 asks for room 8. The list
    // takes at most one entry per group cell, so it does not grow again.
    m_bricks.reserve(ListRoom(group.size()));
    for (const GridCell& c : group) {
        // A cell off the board is skipped here but still counts in the group size that picks the
        // bomb.
        if (!board.IsInside(c.column, c.row))
            continue;
        MatchBrick& b = board.GetBrick(c.column, c.row);
        // Comes before the test for joining, so cells whose brick stays out get it too.
        board.GetCell(c.column, c.row).StartHit(0.0f);
        const int32_t kind = b.GetKind(false);
        if (!IsMatchableBrick(kind, b.GetFlags())) {
            // A chained, frozen or colourless brick does not join: it is hit.
            match.BreakCell(c, kMatch);
            continue;
        }
        // The start is stored before the loop further down may move the brick, so Draw can still
        // slide it from where it stood.
        m_bricks.push_back({GfxBrickRef(b), b.GetPosition(false), nullptr});
        // Holds the brick for the length of the effect; the destructor takes this back for each
        // brick in the list.
        b.SetSettled(true);
        if (c == target) {
            // An index into m_bricks, not into the group: with one earlier cell left out, the
            // group's cell 3 is entry 2 here.
            m_targetIndex = int(m_bricks.size()) - 1;
            m_targetKind = kind;
            m_targetPosition = b.GetPosition(false);
        }
    }
    // A kind the level collects goes to its counter from the target cell.
    if (m_targetIndex >= 0 && match.IsTargetKind(m_targetKind)) {
        // Moves the bricks themselves at once. The slide is not disturbed, since Draw uses the
        // stored starts and copied looks.
        const Opal::Vector2 rest = m_bricks[size_t(m_targetIndex)].brick.Get()->GetPosition(true);
        for (size_t i = 0; i < m_bricks.size(); ++i)
            if (int(i) != m_targetIndex)
                if (MatchBrick* b = m_bricks[i].brick.Get())
                    b->SetPosition(rest.x, rest.y);
    }
    // The whole group counts, joined or not.
    m_bombKind = m_targetKind == BrickKind::Skull ? 0 : BombKindForSize(int(group.size()));
    if (m_visible && m_bombKind != 0)
        AddFollowUp(std::make_unique<GfxPlaySample>(CollapseSound(m_bombKind), 0.0f, 0.0f, -1.0f));
}

// Completes the match. With five joined bricks and the target at index 2, brick 2 turns into Bomb2
// and the other four are removed; a brick that is gone is passed over.
GfxMatchCollapse::~GfxMatchCollapse()
{
    for (size_t i = 0; i < m_bricks.size(); ++i) {
        MatchBrick* b = m_bricks[i].brick.Get();
        if (!b)
            continue;
        b->SetSettled(false);
        if (int(i) == m_targetIndex && m_bombKind != 0) {
            b->SetKind(m_bombKind);
            b->Delay(0.1f);
        } else {
            b->Remove();
        }
        if (m_bombKind == 0)
            b->Delay(kDuration);
    }
}

bool GfxMatchCollapse::Start(GfxLayer* layer)
{
    // Without a layer the effect still runs its time and the destructor still does its work; there
    // are just no looks or pictures to draw.
    if (!layer)
        return true;
    // The looks are copied so that Draw does not need the bricks any more.
    for (Joined& j : m_bricks)
        if (const MatchBrick* b = j.brick.Get())
            j.renderer = CopyBrickLook(*b, layer->GetBoardImages());
    if (m_bombKind == 0)
        return true;
    // Fetched before the visibility test, so the bomb picture is there for Draw even when the
    // bursts and the ripple are left out.
    m_bombImage = layer->GetImage(BombImageName(m_bombKind));
    if (!m_visible)
        return true;
    layer->AddGfx(std::make_unique<GfxPyroSystem>("match_collapse", m_targetPosition.x, m_targetPosition.y));
    layer->AddRipple(kCollapseDistortion, m_targetPosition.x, m_targetPosition.y);
    for (size_t i = 0; i < m_bricks.size(); ++i) {
        if (int(i) == m_targetIndex)
            continue;
        const Opal::Vector2 start = m_bricks[i].start;
        // The particles are sent towards the target.
        if (GfxParticleInstance* p = layer->AddPyro("bricks_collapse", start.x, start.y))
            p->SetEmitterVector(5.0f * (m_targetPosition.x - start.x), 5.0f * (m_targetPosition.y - start.y));
    }
    return true;
}

int GfxMatchCollapse::Update(float dt)
{
    m_remaining -= dt;
    // The first brick stands for the whole group. The list can be empty when no cell joined, so
    // that is tested before front().
    if (!m_bricks.empty() && m_bricks.front().brick.IsGone())
        return kFinished;
    return m_remaining <= 0.0f ? kFinished : kRunning;
}

void GfxMatchCollapse::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    // r counts down from 0.35 to 0, so the tweens below run backwards: the value right after r is
    // the one reached at the end. The clamp catches the last step, which can take m_remaining
    // below zero.
    const float r = std::clamp(m_remaining, 0.0f, kDuration);
    const GfxDrawState saved(*graphics);
    // Multiplied into each alpha below, so the effect keeps the transparency that was set before
    // it.
    const float alpha = saved.SavedAlpha();
    graphics->SetColorizeImages(true);
    auto white = [graphics](float a) { graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, a)); };
    // Share of the way covered, the same for all sliding bricks: 0 at the start, 0.5 half way, 1
    // on arrival.
    const float h = Tween::Sine::InOut(r, 1.0f, 0.0f, kDuration);
    for (size_t i = 0; i < m_bricks.size(); ++i) {
        Joined& j = m_bricks[i];
        if (int(i) == m_targetIndex) {
            // The bomb swells out of the cell and settles as it fades in.
            if (Opal::Image* bomb = m_bombImage.Get()) {
                // From 2.5 times its size at the start, through 1.75 half way, down to its own
                // size.
                const float s = Tween::Sine::InOut(r, 1.0f, 2.5f, kDuration);
                white(Tween::Sine::InOut(r, 1.0f, 0.0f, kDuration) * alpha);
                Opal::Transform t;
                t.Scale(s, s);
                graphics->DrawImageTransformedRect(bomb, t, Rect(bomb->GetCelRect(0)), m_targetPosition.x,
                                                   m_targetPosition.y, true);
            }
            // The old brick shrinks away under it.
            const float f = Tween::Sine::InOut(r, 0.0f, 1.0f, kDuration);
            if (j.renderer && f > 0.0f) {
                white(f * alpha);
                Opal::Transform t;
                t.Scale(f, f);
                j.renderer->Draw(*graphics, t, m_targetPosition.x, m_targetPosition.y);
            }
            continue;
        }
        if (!j.renderer)
            continue;
        // Stretched up to 1.7 times along its way, squeezed across half way.
        white(Tween::Linear::In(r, 0.0f, 1.0f, kDuration) * alpha);
        const Opal::Vector2 d = m_targetPosition - j.start;
        Opal::Transform t;
        // At the start both factors are 1. Half way the length is 1 + 0.7 * 0.71, about 1.5, and
        // the width 1 - 0.4 = 0.6; on arrival they are 1.7 and 1. The angle lays the long side
        // along the way to the target.
        t.ScaleRotated(1.0f + 0.7f * FastSin((1.0f - r / kDuration) * kPi * 0.5f),
                       1.0f - 0.4f * FastSin(kPi * r / kDuration), FastAtan2(d.y, d.x));
        const Opal::Vector2 at = j.start + d * h;
        j.renderer->Draw(*graphics, t, at.x, at.y);
    }
}

// --- GfxMatchLazer --------------------------------------------------------------------

GfxMatchLazer::GfxMatchLazer(GridCell cell, GameMatchServices& match, MatchBoard& board)
    : m_match(&match),
      m_matchLife(match.GetLife()),
      m_board(&board),
      m_cell(cell),
      m_position(match.GetCellPosition(cell.column, cell.row))
{
    // A cell off the board gets no brick, yet BreakCell is still called for it.
    if (board.IsInside(cell.column, cell.row))
        m_brick = GfxBrickRef(board.GetBrick(cell.column, cell.row));
}

GfxMatchLazer::~GfxMatchLazer()
{
    // m_struck keeps the cell from being broken twice. The match is held by plain pointer, so its
    // life is asked before the call.
    if (!m_struck && m_matchLife.IsAlive())
        m_match->BreakCell(m_cell, kDirect);
}

bool GfxMatchLazer::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (layer) {
        m_beam = layer->GetImage("GFX_LAZER");
        m_energy = layer->GetImage("GFX_EXPLODE_ENERGY");
    }
    // The beam's animation sets the time; without one the beam lasts long
    // enough to strike.
    const Opal::Image* beam = m_beam.Get();
    const int frames = beam ? beam->GetAnimInfo().totalDuration : 0;
    // The animation counts in hundredths of a second: 90 gives 0.9 s. One shorter than kStrike can
    // end the beam before Update strikes, and the destructor then breaks the cell.
    m_duration = frames > 0 ? GfxLimits::Seconds(float(frames) / 100.0f) : kPlainDuration;
    // Picked once here, so the energy picture keeps its angle from frame to frame.
    m_energyRotation = GfxRandFloat(7.0f);
    if (MatchBrick* b = m_brick.Get())
        b->Delay(1.0f);
    return true;
}

int GfxMatchLazer::Update(float dt)
{
    if (!m_matchLife.IsAlive())
        return kFinished;
    m_elapsed += dt;
    if (m_elapsed > kStrike && !m_struck) {
        // Set before BreakCell is called, so the strike is already marked as done while the cell
        // breaks.
        m_struck = true;
        // m_board is a plain pointer, so the brick ref is asked first whether it is gone. These
        // conditions cover the show alone; the cell breaks without them.
        if (m_layer && !m_brick.IsGone() && m_board->IsInside(m_cell.column, m_cell.row)) {
            const Opal::Vector2 p = m_board->GetCellCenter(m_cell.column, m_cell.row);
            m_layer->AddPyroToLayer("GfxTopmost", "hamer_explode", p.x, p.y);
            m_layer->AddRipple("wave_distortion0", p.x, p.y);
        }
        m_match->BreakCell(m_cell, kDirect);
    }
    return m_elapsed >= m_duration ? kFinished : kRunning;
}

void GfxMatchLazer::Draw(Opal::Graphics* graphics)
{
    Opal::Image* beam = m_beam.Get();
    if (!graphics || !beam)
        return;
    // The beam comes from the top of the screen: drawn without the layer's
    // transforms.
    const int transforms = graphics->transformCount;
    graphics->ClearTransforms();
    const Opal::RectF source = Rect(beam->GetAnimCelRect(int(m_elapsed * 100.0f)));
    const float w = source.width;
    // Centred on the cell and reaching 10 below its position: for w = 100 at (300, 400) the beam
    // fills x 240 to 360 and y 0 to 410.
    graphics->DrawImageStretched(beam, source,
                                 Opal::RectF(m_position.x - 0.6f * w, 0.0f, 1.2f * w, m_position.y + 10.0f));
    Opal::Image* energy = m_energy.Get();
    if (energy && m_elapsed > 0.2f) {
        // The energy picture runs on its own clock from 0.2 s on, a tenth before the strike, and
        // is not drawn past its total duration.
        const int e = int((m_elapsed - 0.2f) * 100.0f);
        if (e <= energy->GetAnimInfo().totalDuration) {
            Opal::Transform t;
            t.RotateRad(m_energyRotation);
            t.Scale(1.8f, 1.8f);
            graphics->DrawImageTransformedRect(energy, t, Rect(energy->GetAnimCelRect(e)), m_position.x, m_position.y,
                                               true);
        }
    }
    // Brings the layer's transforms back for whatever is drawn next. The early return above comes
    // before they are cleared, so it needs no restoring.
    graphics->transformCount = transforms;
}

// --- GfxFlyChain ----------------------------------------------------------------------

GfxFlyChain::GfxFlyChain(MatchBrick& brick, MatchBoard& board) : m_brick(brick), m_board(&board)
{
    m_brick.Hold();
}

GfxFlyChain::~GfxFlyChain()
{
    if (MatchBrick* b = m_brick.Get()) {
        const int32_t flags = b->GetFlags();
        // Adds one bit and keeps the others: flags 0 become 2, and 2 becomes 6. The flags are read
        // anew because m_chainBit is set in Start, which may not have run.
        b->SetFlags(flags | ((flags & BrickFlag::Chain1) ? BrickFlag::Chain2 : BrickFlag::Chain1));
    }
    m_brick.Release();
}

bool GfxFlyChain::Start(GfxLayer* layer)
{
    m_layer = layer;
    const MatchBrick* b = m_brick.Get();
    if (!b)
        return false;
    // The chain of the level the brick will have.
    m_chainBit = (b->GetFlags() & BrickFlag::Chain1) ? BrickFlag::Chain2 : BrickFlag::Chain1;
    if (layer)
        m_chain = layer->GetImage(BrickOverlayImageName(m_chainBit, m_board->GetGridType(), 0).c_str());
    const float r = GfxRandRange(300.0f, 350.0f);
    // The angles lie 0.57 either side of pi, where the cosine is negative, so the start is above
    // the board's centre. At 2.57 with r = 300 it is about 162 to the right and 252 up.
    const float a = GfxRandRange(2.57f, 3.71f);
    const Opal::Vector2 c = m_board->GetCellCenter(m_board->GetColumns() / 2, m_board->GetRows() / 2);
    m_start = {c.x + FastSin(a) * r, c.y + FastCos(a) * r};
    m_target = b->GetPosition(true);
    return true;
}

int GfxFlyChain::Update(float dt)
{
    if (m_brick.IsGone())
        return kFinished;
    // Twice the time, so progress goes from 0 to 1 in kDuration, half a second.
    m_progress += 2.0f * dt;
    if (m_progress <= 1.0f)
        return kRunning;
    // Stops at 1, so the place and scale in Draw cannot overshoot the target.
    m_progress = 1.0f;
    AddFollowUp(std::make_unique<GfxPyroSystem>("cell_clouds", m_target.x, m_target.y));
    if (m_layer)
        m_layer->GetFactory().PlaySound("BOARD_BRICK_CHAINED", 0.1f);
    return kFinished;
}

void GfxFlyChain::Draw(Opal::Graphics* graphics)
{
    if (!graphics || !m_brick.Get())
        return;
    // Drawn before the chain, so the chain lies on top of the brick.
    m_brick.Draw(m_layer, graphics, m_target, 0.0f, 1.0f, 1.0f, graphics->color.a);
    Opal::Image* chain = m_chain.Get();
    if (!chain)
        return;
    // The place eases in and out while the scale falls evenly: at progress 0.25 the chain has
    // covered about 0.15 of the way and is still 2.5 times its size.
    const float s = CosineInterpolate(0.0f, 1.0f, m_progress);
    const Opal::Vector2 at = m_start + (m_target - m_start) * s;
    // Three times its size far out, its own size on arrival.
    const float scale = 1.0f + 2.0f * (1.0f - m_progress);
    Opal::Transform t;
    t.Scale(scale, scale);
    graphics->DrawImageTransformedRect(chain, t, Rect(chain->GetCelRect(0)), at.x, at.y, true);
}

// --- GfxExplodeBonus ------------------------------------------------------------------

GfxExplodeBonus::GfxExplodeBonus(int kind, Opal::Vector2 centre) : m_kind(kind), m_centre(centre) {}

void GfxExplodeBonus::SetBlurSwitch(Switch isBlurEnabled)
{
    g_blurSwitch = isBlurEnabled;
}

bool GfxExplodeBonus::Start(GfxLayer* layer)
{
    // Asked at each start, so a changed setting counts from the next bonus on.
    if (g_blurSwitch && !g_blurSwitch())
        return false;
    if (layer)
        m_image = layer->GetImage(BrickImageName(m_kind).c_str());
    return m_image.Get() != nullptr;
}

int GfxExplodeBonus::Update(float dt)
{
    m_elapsed += dt;
    return m_elapsed > kDuration ? kFinished : kRunning;
}

void GfxExplodeBonus::Draw(Opal::Graphics* graphics)
{
    Opal::Image* image = m_image.Get();
    if (!graphics || !image)
        return;
    // Capped at 1, since the last step can pass kDuration and would turn the alpha negative.
    const float t = std::min(m_elapsed / kDuration, 1.0f);
    // With swell 1 the scale goes from 1 to 2 at t = 0.5 and back to 1.
    const float scale = 1.0f + swell * FastSin(kPi * t);
    const GfxDrawState saved(*graphics);
    float alpha = saved.SavedAlpha();
    // Full alpha for the first half, then a straight fade: 0.5 at t = 0.75 and 0 at the end.
    if (t >= 0.5f)
        alpha *= (1.0f - t) * 2.0f;
    graphics->SetColorizeImages(true);
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, alpha));
    // Adds t to red, green and blue: the picture turns white as it fades.
    Opal::ColorMatrix whiten;
    whiten.Translate3D(t, t, t);
    // Named so that it lasts until the end of the method and covers the draw below.
    const GfxColorMatrixScope colours(*graphics, whiten);
    Opal::Transform s;
    s.Scale(scale, scale);
    graphics->DrawImageTransformedRect(image, s, Rect(image->GetCelRect(0)), m_centre.x, m_centre.y, true);
}

// --- GfxHintsBrick --------------------------------------------------------------------

GfxHintsBrick::GfxHintsBrick(Opal::Vector2 centre)
{
    // The effect has no steps of its own; the sparkle is handed on as a follow-up.
    AddFollowUp(std::make_unique<GfxPyroSystem>("brick_hint", centre.x, centre.y));
}
