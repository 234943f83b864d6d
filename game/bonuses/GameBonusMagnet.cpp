/*
 * Runs a closed lightning path through the bricks of one kind and hits them together when it
 * closes. Apply picks the target kind, flying a magnet to a random cell first if need be, and ends
 * in ApplySwap, which does the work. There the matching bricks become stops sorted by angle around
 * the board's centre, the length of the path gives the hit time, and a last pass queues the lines,
 * sounds and hits.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/FastMath.h"
#include "engine/math/Random.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"

namespace {

constexpr float kTwoPi = 6.283185f;
constexpr float kPi = 3.1415925f;
// Pixels per second of the lightning path.
constexpr float kPathSpeed = 1800.0f;
constexpr float kExtraTime = 0.6f;
// The bricks are hit this long before the path's last line fades.
constexpr float kHitLead = 0.2f;

struct Stop {
    GridCell cell;
    Opal::Vector2 position;
    float angle;
    bool magnet;
};

float Distance(Opal::Vector2 a, Opal::Vector2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

bool GameBonusMagnet::Preview(int column, int row)
{
    MatchBoard& board = Board();
    if (!board.IsInside(column, row))
        return false;
    const int32_t k = board.GetReportedKind(column, row);
    if (k == BrickKind::None || k == BrickKind::Magnet || k == BrickKind::Faller ||
        !board.IsBonusTarget(column, row, true))
        return false;
    // These are the same tests by which ApplySwap gathers its stops, so change both together or
    // the marks will no longer show what is hit.
    for (int c = 0; c < board.GetColumns(); ++c)
        for (int r = 0; r < board.GetRows(); ++r)
            if (board.IsBonusTarget(c, r, false) && BrickKindsMatch(board.GetReportedKind(c, r), k, false))
                Mark(c, r);
    return true;
}

bool GameBonusMagnet::Apply(int column, int row)
{
    MatchBoard& board = Board();
    if (!board.IsInside(column, row))
        return false;
    const int32_t k = board.GetReportedKind(column, row);
    if (k == BrickKind::None || k == BrickKind::Faller || board.GetBoxLevel(column, row) > 0)
        return false;
    // A magnet fired on its own has no target kind, so it flies to a random plain cell and acts on
    // the kind found there on arrival. If no other cell turns up, the code goes on with the
    // magnet's own cell as the target.
    if (k == BrickKind::Magnet) {
        int tc = -1;
        int tr = -1;
        if (m_match.FindRandomCell(&tc, &tr, RandomCell::Plain | RandomCell::NoStoneOrLava) &&
            (tc != column || tr != row)) {
            Add(Effects().BricksMagnetFly(board.GetBrick(column, row), board.GetBrick(tc, tr),
                                          Later([this, tc, tr] { ApplySwap(tc, tr, tc, tr); })));
            return true;
        }
    }
    if (!board.IsBonusTarget(column, row, true))
        return false;
    return ApplySwap(column, row, column, row);
}

bool GameBonusMagnet::ApplySwap(int column, int row, int otherColumn, int otherRow)
{
    MatchBoard& board = Board();
    if (!board.IsInside(column, row) || !board.IsInside(otherColumn, otherRow))
        return false;
    const int32_t k = board.GetReportedKind(otherColumn, otherRow);
    if (k == BrickKind::None || k == BrickKind::Faller)
        return false;
    // False when Apply passes the same cell twice: the target is then an ordinary stop and no
    // magnet is removed.
    const bool ownCell = column != otherColumn || row != otherRow;
    const int direction = Opal::RandRange(0, 1);
    const Grid* grid = board.GetGrid();
    const Opal::Vector2 centre{float(grid->GetWidth()) / 2.0f - 5.0f, float(grid->GetHeight()) / 2.0f - 5.0f};
    // The angles around the centre are taken with the x offset first, as
    // the path has always been laid out.
    const auto angleOf = [&centre](Opal::Vector2 p) { return FastAtan2(p.x - centre.x, p.y - centre.y); };
    const float a0 = angleOf(board.GetBrick(otherColumn, otherRow).GetPosition(false));

    std::vector<Stop> stops;
    for (int c = 0; c < board.GetColumns(); ++c) {
        for (int r = 0; r < board.GetRows(); ++r) {
            if (!board.IsBonusTarget(c, r, false) || !BrickKindsMatch(board.GetReportedKind(c, r), k, false))
                continue;
            const Opal::Vector2 p = board.GetBrick(c, r).GetPosition(true);
            float a = angleOf(p) - a0;
            // Angles are wrapped to one side of the target's: 0 and up for direction 0, 0 and down
            // for direction 1. With a0 = 2.0, a brick at 1.5 gets -0.5, which direction 0 turns
            // into about 5.78, late in the path, while direction 1 keeps it near the start.
            if (direction == 1 && a > 0.0f)
                a -= kTwoPi;
            else if (direction == 0 && a < 0.0f)
                a += kTwoPi;
            stops.push_back({{c, r}, p, a, false});
        }
    }
    // Half a turn on the unused side of 0 sorts the magnet ahead of the bricks in either
    // direction, so the path starts from it.
    if (ownCell)
        stops.push_back(
            {{column, row}, board.GetBrick(column, row).GetPosition(true), direction == 0 ? -kPi : kPi, true});
    // Only possible without a magnet stop; a swapped magnet goes off even if nothing matches.
    if (stops.empty())
        return false;
    std::stable_sort(stops.begin(), stops.end(), [direction](const Stop& a, const Stop& b) {
        return direction == 0 ? a.angle < b.angle : a.angle > b.angle;
    });
    // The copy closes the loop. The last pass handles stops[i - 1], so the copy serves as an end
    // point only and no cell is hit twice.
    stops.push_back(stops.front());

    float path = 0.0f;
    for (size_t i = 1; i < stops.size(); ++i)
        path += Distance(stops[i - 1].position, stops[i].position);
    // A path of 1800 pixels gives total = 0.6 + 1.0 = 1.6 s and hitTime = 1.4 s. A single stop has
    // a path of 0 and is hit at 0.4 s.
    const float total = kExtraTime + path / kPathSpeed;
    const float hitTime = total - kHitLead;

    Pyro(nullptr, "magnet_explode", stops.front().position);
    float start = 0.0f;
    for (size_t i = 1; i < stops.size(); ++i) {
        const float segment = Distance(stops[i - 1].position, stops[i].position) / kPathSpeed;
        Add(Effects().LightningLine(stops[i - 1].position, stops[i].position, segment, start, total));
        SoundLater("BONUS_MAGNET_LINE", start, Opal::RandRange(-5, 5));
        const Stop& s = stops[i - 1];
        if (s.magnet) {
            board.RemoveBrick(s.cell.column, s.cell.row, hitTime);
        } else {
            board.GetCell(s.cell.column, s.cell.row).StartHit(hitTime);
            Add(Effects().BricksMagnet(s.cell, board.GetBrick(s.cell.column, s.cell.row), start, hitTime, m_match));
            // Copied because s refers into stops, which is gone by the time the callback runs.
            const GridCell cell = s.cell;
            const Opal::Vector2 p = s.position;
            Add(Effects().Delay(hitTime, Later([this, cell, p] {
                                    Pyro(nullptr, "magnet_item_explode", p);
                                    Ripple("wave_distortion2", p);
                                    PushBricksAround(1, cell.column, cell.row);
                                })));
        }
        start += segment;
    }
    Sound("BONUS_MAGNET");
    SoundLater("BONUS_MAGNET_END", hitTime);
    return true;
}
