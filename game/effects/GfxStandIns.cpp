/*
 * Carries out the board side of several effects: breaking cells, chaining, joining and uncovering
 * bricks, with a few particles and sounds. Time passes in Update until it answers kFinished, but
 * much of the board's change waits for the destructor, so that an effect cleared early still
 * leaves its result. Effects that keep the match ask m_life before using it, because the match can
 * end first. Bricks are reached through GfxBrickRef, whose Get is tested for null. What a
 * constructor holds or settles, the destructor lets go.
 */
#include "game/effects/GfxStandIns.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "game/board/MatchBoard.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxUtility.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatchServices.h"
#include "sources/opal/graphics/Graphics.h"

namespace {

constexpr int kMatch = 0;
constexpr int kDirect = 1;

float Alpha(const Opal::Graphics* g)
{
    return g ? g->color.a : 1.0f;
}

// Sizes 4, 5 and 6 give Bomb1, Bomb1 + 1 and Bomb1 + 2, and 7 or more stays at Bomb4. The 0 for
// smaller groups is read by the collapse as "no bomb".
int BombKindForGroup(int size)
{
    if (size < 4)
        return 0;
    return size >= 7 ? BrickKind::Bomb4 : BrickKind::Bomb1 + (size - 4);
}

}  // namespace

// --- GfxExplodeDelay ----------------------------------------------------------------

GfxExplodeDelay::GfxExplodeDelay(GameMatchServices& match, GridCell cell, float delay)
    : m_match(&match), m_life(match.GetLife()), m_cell(cell), m_remaining(GfxLimits::Seconds(delay))
{}

// The break sits here and not in Update, so that running out and being cleared early share one
// path and the cell is broken once.
GfxExplodeDelay::~GfxExplodeDelay()
{
    if (m_life.IsAlive())
        m_match->BreakCell(m_cell, kDirect);
}

int GfxExplodeDelay::Update(float dt)
{
    m_remaining -= dt;
    return m_remaining <= 0.0f || !m_life.IsAlive() ? kFinished : kRunning;
}

// --- GfxLazerStandIn ----------------------------------------------------------------

GfxLazerStandIn::GfxLazerStandIn(GridCell cell, GameMatchServices& match, MatchBoard& board)
    : m_match(&match), m_board(&board), m_life(match.GetLife()), m_cell(cell)
{
    // For a cell outside the board the reference stays empty, and Start then has no brick to
    // delay.
    if (board.IsInside(cell.column, cell.row))
        m_brick = GfxBrickRef(board.GetBrick(cell.column, cell.row));
}

GfxLazerStandIn::~GfxLazerStandIn()
{
    // Makes up for a strike that never came; m_struck keeps a finished laser from breaking the
    // cell a second time.
    if (!m_struck && m_life.IsAlive())
        m_match->BreakCell(m_cell, kDirect);
}

bool GfxLazerStandIn::Start(GfxLayer* layer)
{
    m_layer = layer;
    if (MatchBrick* b = m_brick.Get())
        b->Delay(1.0f);
    return true;
}

void GfxLazerStandIn::Strike()
{
    // Set before BreakCell, so that an Update or a deletion reached from inside that call cannot
    // strike again.
    m_struck = true;
    // Without a layer, or outside the board, the particles are left out, but the break below still
    // happens.
    if (m_layer && m_board->IsInside(m_cell.column, m_cell.row)) {
        const Opal::Vector2 p = m_board->GetCellCenter(m_cell.column, m_cell.row);
        m_layer->AddPyroToLayer("GfxTopmost", "hamer_explode", p.x, p.y);
        m_layer->AddPyroToLayer("GfxWaves", "wave_distortion0", p.x, p.y);
    }
    m_match->BreakCell(m_cell, kDirect);
}

int GfxLazerStandIn::Update(float dt)
{
    // Must come before Strike, which uses the board and the match without asking m_life itself.
    if (!m_life.IsAlive())
        return kFinished;
    m_elapsed += dt;
    // One long frame can do both: a first dt of 0.6 strikes here and finishes below.
    if (m_elapsed > kStrike && !m_struck)
        Strike();
    return m_elapsed >= kDuration ? kFinished : kRunning;
}

// --- GfxFlyChainStandIn -------------------------------------------------------------

GfxFlyChainStandIn::GfxFlyChainStandIn(MatchBrick& brick) : m_brick(brick)
{
    m_brick.Hold();
}

GfxFlyChainStandIn::~GfxFlyChainStandIn()
{
    if (MatchBrick* b = m_brick.Get()) {
        // A brick without Chain1 gets Chain1, and one that has it gets Chain2; with both set the
        // flags stay as they are. The chain is on before the hold ends.
        const int32_t flags = b->GetFlags();
        b->SetFlags(flags | ((flags & BrickFlag::Chain1) ? BrickFlag::Chain2 : BrickFlag::Chain1));
    }
    m_brick.Release();
}

bool GfxFlyChainStandIn::Start(GfxLayer* layer)
{
    m_layer = layer;
    return true;
}

int GfxFlyChainStandIn::Update(float dt)
{
    if (m_brick.IsGone())
        return kFinished;
    // At 2 per second the progress passes 1 after half a second. Exactly 1 still counts as
    // running, so two steps of 0.25 s need a third update to land.
    m_progress += 2.0f * dt;
    if (m_progress <= 1.0f)
        return kRunning;
    m_progress = 1.0f;
    if (const MatchBrick* b = m_brick.Get()) {
        const Opal::Vector2 p = b->GetPosition(true);
        AddFollowUp(std::make_unique<GfxPyroSystem>("cell_clouds", p.x, p.y));
    }
    if (m_layer)
        m_layer->GetFactory().PlaySound("BOARD_BRICK_CHAINED", 0.1f);
    return kFinished;
}

void GfxFlyChainStandIn::Draw(Opal::Graphics* graphics)
{
    if (const MatchBrick* b = m_brick.Get())
        m_brick.Draw(m_layer, graphics, b->GetPosition(true), 0.0f, 1.0f, 1.0f, Alpha(graphics));
}

// --- GfxCollapseStandIn -------------------------------------------------------------

GfxCollapseStandIn::GfxCollapseStandIn(MatchBoard& board, GameMatchServices& match, const std::vector<GridCell>& group,
                                       GridCell target)
{
    int32_t targetKind = 0;
    for (const GridCell& c : group) {
        if (!board.IsInside(c.column, c.row))
            continue;
        MatchBrick& b = board.GetBrick(c.column, c.row);
        // Cells whose brick is about to be broken get this hit too, since it comes before the test
        // for matching.
        board.GetCell(c.column, c.row).StartHit(0.0f);
        if (!IsMatchableBrick(b.GetKind(true), b.GetFlags())) {
            match.BreakCell(c, kMatch);
            continue;
        }
        const bool isTarget = c == target;
        // The start position is recorded before the bricks may be moved below, so Draw still
        // slides them in from their old cells.
        m_joined.push_back({GfxBrickRef(b), b.GetPosition(false), isTarget});
        b.SetSettled(true);
        if (isTarget) {
            // The kind stays 0 when the target is not in the group or its brick cannot match; the
            // bomb then follows from the size alone.
            targetKind = b.GetKind(false);
            m_targetPosition = b.GetPosition(false);
        }
    }
    // A brick the level collects goes to its counter from the target cell.
    if (match.IsTargetKind(targetKind) && board.IsInside(target.column, target.row)) {
        const Opal::Vector2 rest = board.GetBrick(target.column, target.row).GetPosition(true);
        for (Joined& j : m_joined)
            if (!j.target)
                if (MatchBrick* b = j.brick.Get())
                    b->SetPosition(rest.x, rest.y);
    }
    // The whole group counts, including cells skipped or broken above: five cells with one
    // unmatchable brick still give Bomb1 + 1.
    m_bombKind = targetKind == BrickKind::Skull ? 0 : BombKindForGroup(int(group.size()));
}

// Turns the held group into its result. With five cells the target becomes Bomb1 + 1 and the other
// joined bricks are removed without a delay; with three, m_bombKind is 0, so the target is removed
// like the rest and all get the longer delay. Bricks already gone are skipped.
GfxCollapseStandIn::~GfxCollapseStandIn()
{
    for (const Joined& j : m_joined) {
        MatchBrick* b = j.brick.Get();
        if (!b)
            continue;
        b->SetSettled(false);
        if (j.target && m_bombKind != 0) {
            b->SetKind(m_bombKind);
            b->Delay(0.1f);
        } else {
            b->Remove();
        }
        if (m_bombKind == 0)
            b->Delay(kDuration);
    }
}

bool GfxCollapseStandIn::Start(GfxLayer* layer)
{
    m_layer = layer;
    // A group that leaves no bomb collapses without particles or sound from here.
    if (layer && m_bombKind != 0) {
        layer->AddGfx(std::make_unique<GfxPyroSystem>("match_collapse", m_targetPosition.x, m_targetPosition.y));
        layer->AddPyroToLayer("GfxWaves", "match_collapse_distortion", m_targetPosition.x, m_targetPosition.y);
        static const char* const kSounds[] = {"BOARD_MATCH_BRICKS4", "BOARD_MATCH_BRICKS5", "BOARD_MATCH_BRICKS6",
                                              "BOARD_MATCH_BRICKS7"};
        // The bomb's distance from Bomb1 picks the sound, so Bomb1 + 2 plays the third; the clamp
        // keeps the index inside the four entries.
        layer->GetFactory().PlaySound(kSounds[std::clamp(m_bombKind - BrickKind::Bomb1, 0, 3)], 0.0f);
    }
    return true;
}

int GfxCollapseStandIn::Update(float dt)
{
    // The first joined brick speaks for the group. If none joined, the effect simply runs out its
    // time.
    if (!m_joined.empty() && m_joined.front().brick.IsGone())
        return kFinished;
    m_remaining -= dt;
    return m_remaining <= 0.0f ? kFinished : kRunning;
}

void GfxCollapseStandIn::Draw(Opal::Graphics* graphics)
{
    // Runs from 0 to 1 over the slide. Halfway, with 0.175 s left, h is 0.5: a joining brick is
    // midway to the target, at scale 0.8 and half the layer's alpha, while the target stays put at
    // full size.
    const float h = 1.0f - std::clamp(m_remaining / kDuration, 0.0f, 1.0f);
    const float alpha = Alpha(graphics);
    for (const Joined& j : m_joined) {
        if (j.target) {
            j.brick.Draw(m_layer, graphics, j.start, 0.0f, 1.0f, 1.0f, alpha);
        } else {
            const float s = 1.0f - 0.4f * h;
            j.brick.Draw(m_layer, graphics, j.start + (m_targetPosition - j.start) * h, 0.0f, s, s, alpha * (1.0f - h));
        }
    }
}

// --- GfxSackStandIn -----------------------------------------------------------------

GfxSackStandIn::GfxSackStandIn(MatchBrick& brick) : m_brick(brick)
{
    m_brick.Hold();
}

GfxSackStandIn::~GfxSackStandIn()
{
    // Ends the constructor's hold, however the effect ends; a brick that is gone gets no wait.
    m_brick.Release();
    if (MatchBrick* b = m_brick.Get())
        b->Delay(0.02f);
}

bool GfxSackStandIn::Start(GfxLayer* layer)
{
    m_layer = layer;
    // Without a layer there is no burst or sound, but the opening still runs for its full time.
    if (const MatchBrick* b = m_brick.Get(); b && layer) {
        const Opal::Vector2 p = b->GetPosition(true);
        AddFollowUp(std::make_unique<GfxPyroSystem>("sack_explode", p.x, p.y));
        layer->GetFactory().PlaySound("BOARD_BREAK_SACK", 0.1f);
    }
    return true;
}

int GfxSackStandIn::Update(float dt)
{
    m_clock += dt;
    return m_clock >= kDuration || m_brick.IsGone() ? kFinished : kRunning;
}

void GfxSackStandIn::Draw(Opal::Graphics* graphics)
{
    const MatchBrick* b = m_brick.Get();
    if (!b)
        return;
    // After 0.15 s u is 0.5, which draws the brick at scale 0.9 and half the layer's alpha.
    const float u = std::clamp(m_clock / kDuration, 0.0f, 1.0f);
    const float s = 0.8f + 0.2f * u;
    m_brick.Draw(m_layer, graphics, b->GetPosition(false), 0.0f, s, s, Alpha(graphics) * u);
}

// --- GfxArrivalStandIn --------------------------------------------------------------

GfxArrivalStandIn::GfxArrivalStandIn(float duration, GfxFunction onStart, GfxFunction onArrival, bool arriveWhenDeleted)
    : m_remaining(GfxLimits::Seconds(duration)),
      m_onStart(std::move(onStart)),
      m_onArrival(std::move(onArrival)),
      m_arriveWhenDeleted(arriveWhenDeleted)
{}

GfxArrivalStandIn::~GfxArrivalStandIn()
{
    // An arrival already called in Update has left m_onArrival empty, so it is not repeated here.
    // An effect deleted before its first update can arrive without onStart having run.
    if (!m_arriveWhenDeleted)
        return;
    if (GfxFunction f = std::exchange(m_onArrival, nullptr))
        f();
}

int GfxArrivalStandIn::Update(float dt)
{
    // Emptying the member before the call keeps a callback that leads back here from running
    // twice. With no duration, start and arrival both come in this update, in that order.
    if (GfxFunction f = std::exchange(m_onStart, nullptr))
        f();
    m_remaining -= dt;
    if (m_remaining > 0.0f)
        return kRunning;
    if (GfxFunction f = std::exchange(m_onArrival, nullptr))
        f();
    return kFinished;
}
