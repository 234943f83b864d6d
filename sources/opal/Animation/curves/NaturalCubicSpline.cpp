/*
 * Turns integer control points into two independent sets of cubics, one for x and one for y, over
 * the same parameter t. The edits change points, xs and ys in step and then call Compute, which
 * solves for a slope at each control point, builds the cubics and samples them into a polyline
 * with a length per segment. Distance queries, picking and drawing read those cached results, so a
 * change to the control points, closed or samplesPerSegment needs a Compute after it. Segment i
 * starts at samples[i * samplesPerSegment], an index rule that Compute, FindSegment,
 * GetDistanceAlong and DrawSegment share.
 */
#include "sources/opal/Animation/curves/NaturalCubicSpline.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Color.h"
#include "sources/opal/graphics/Graphics.h"

namespace {

float Distance(const Opal::PointF& a, const Opal::PointF& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

Opal::PointF AsPoint(const SplinePoint& p)
{
    return Opal::PointF(static_cast<float>(p.x), static_cast<float>(p.y));
}

// The casts drop the fraction toward zero: 10.7 becomes 10 and -10.7 becomes -10.
SplinePoint Truncated(const Opal::PointF& p)
{
    return SplinePoint{static_cast<int>(p.x), static_cast<int>(p.y)};
}

// The segment from value p to q with end slopes d0 and d1; constant when
// the two values are equal.
Cubic Segment(float p, float q, float d0, float d1)
{
    if (p == q)
        return Cubic{p, 0.0f, 0.0f, 0.0f};
    // Hermite form: the cubic leaves p with slope d0 and reaches q with slope d1 at t = 1. With p
    // = 0, q = 10 and both slopes 10, the last two coefficients are 0 and the segment is a
    // straight line.
    return Cubic{p, d0, 3.0f * (q - p) - 2.0f * d0 - d1, 2.0f * (p - q) + d0 + d1};
}

}  // namespace

std::vector<Cubic> NaturalCubicSpline::SolveOpen(const std::vector<float>& p) const
{
    if (p.size() < 3)
        return {};
    const std::size_t m = p.size() - 1;
    std::vector<float> gamma(m + 1), delta(m + 1), d(m + 1);
    // The slopes solve a tridiagonal system with rows 2, 1 at the start, 1, 4, 1 inside and 1, 2
    // at the end; the end rows express a second derivative of 0. gamma keeps the eliminated upper
    // factors, delta the eliminated right sides.
    gamma[0] = 0.5f;
    for (std::size_t i = 1; i < m; ++i)
        gamma[i] = 1.0f / (4.0f - gamma[i - 1]);
    gamma[m] = 1.0f / (2.0f - gamma[m - 1]);
    delta[0] = 3.0f * (p[1] - p[0]) * gamma[0];
    for (std::size_t i = 1; i < m; ++i)
        delta[i] = (3.0f * (p[i + 1] - p[i - 1]) - delta[i - 1]) * gamma[i];
    delta[m] = (3.0f * (p[m] - p[m - 1]) - delta[m - 1]) * gamma[m];
    d[m] = delta[m];
    // Back substitution; testing i-- > 0 lets the unsigned index reach 0 without wrapping in the
    // body. For values 0, 1, 2 delta is 1.5, 1.286, 1 and all three slopes come out as 1.
    for (std::size_t i = m; i-- > 0;)
        d[i] = delta[i] - gamma[i] * d[i + 1];
    std::vector<Cubic> cubics;
    for (std::size_t i = 0; i < m; ++i)
        cubics.push_back(Segment(p[i], p[i + 1], d[i], d[i + 1]));
    return cubics;
}

std::vector<Cubic> NaturalCubicSpline::SolveClosed(const std::vector<float>& p) const
{
    if (p.size() < 3)
        return {};
    const std::size_t m = p.size() - 1;
    std::vector<float> u(m + 1), w(m + 1), y(m + 1), d(m + 1);
    // In a ring every row is 1, 4, 1 with wraparound, so elimination leaves each row tied to the
    // last slope as well. Row k stores its factors at k + 1: u for the next slope, w for d[m].
    u[1] = w[1] = 0.25f;
    y[0] = 3.0f * (p[1] - p[m]) / 4.0f;
    // These carry the last row while the loop eliminates it: h is the factor of d[m], f the right
    // side and g the factor of the slope being removed. The updates of h and f need the old g, so
    // g changes last.
    float h = 4.0f;
    float f = 3.0f * (p[0] - p[m - 1]);
    float g = 1.0f;
    for (std::size_t k = 1; k < m; ++k) {
        u[k + 1] = 1.0f / (4.0f - u[k]);
        w[k + 1] = -u[k + 1] * w[k];
        y[k] = u[k + 1] * (3.0f * (p[k + 1] - p[k - 1]) - y[k - 1]);
        h -= g * w[k];
        f -= g * y[k - 1];
        g = -u[k] * g;
    }
    h -= (g + 1.0f) * (u[m] + w[m]);
    y[m] = f - (g + 1.0f) * y[m - 1];
    // For values 0, 3, 0 the loop leaves h = 3.6 and y[2] = -10.8, so d[2] = -3; the steps below
    // then give d[1] = 0 and d[0] = 3.
    d[m] = y[m] / h;
    d[m - 1] = y[m - 1] - (u[m] + w[m]) * d[m];
    for (std::size_t k = m - 1; k-- > 0;)
        d[k] = y[k] - u[k + 1] * d[k + 1] - w[k + 1] * d[m];
    std::vector<Cubic> cubics;
    for (std::size_t i = 0; i < m; ++i)
        cubics.push_back(Segment(p[i], p[i + 1], d[i], d[i + 1]));
    // The closing segment ends with the first point's slope, which makes the curve pass smoothly
    // through its start.
    cubics.push_back(Cubic{p[m], d[m], 3.0f * (p[0] - p[m]) - 2.0f * d[m] - d[0], 2.0f * (p[m] - p[0]) + d[m] + d[0]});
    return cubics;
}

Opal::PointF NaturalCubicSpline::At(std::size_t segment, float t) const
{
    return Opal::PointF(xCubics[segment].Value(t), yCubics[segment].Value(t));
}

void NaturalCubicSpline::Compute()
{
    xCubics = closed ? SolveClosed(xs) : SolveOpen(xs);
    yCubics = closed ? SolveClosed(ys) : SolveOpen(ys);
    // The caches are emptied before the early return, so falling below three points leaves no
    // stale samples or length.
    samples.clear();
    segmentLengths.clear();
    length = 0.0f;
    if (xCubics.empty())
        return;
    // The start is stored once and each segment adds only its later samples, so neighbours share
    // the sample at their joint. Three segments with 2 samples each give 7 samples.
    samples.push_back(At(0, 0.0f));
    for (std::size_t i = 0; i < xCubics.size(); ++i) {
        segmentLengths.push_back(0.0f);
        for (int m = 1; m <= samplesPerSegment; ++m) {
            const Opal::PointF s = At(i, static_cast<float>(m) / static_cast<float>(samplesPerSegment));
            // Lengths are sums of chords, so a higher samplesPerSegment brings them closer to the
            // true arc length.
            segmentLengths.back() += Distance(samples.back(), s);
            samples.push_back(s);
        }
        length += segmentLengths.back();
    }
}

void NaturalCubicSpline::AddPoint(const SplinePoint& point)
{
    points.push_back(point);
    xs.push_back(static_cast<float>(point.x));
    ys.push_back(static_cast<float>(point.y));
    Compute();
}

void NaturalCubicSpline::AddPoints(const std::vector<SplinePoint>& more)
{
    for (const SplinePoint& p : more) {
        points.push_back(p);
        xs.push_back(static_cast<float>(p.x));
        ys.push_back(static_cast<float>(p.y));
    }
    Compute();
}

void NaturalCubicSpline::SetPoint(int index, const SplinePoint& point)
{
    if (index < 0 || index >= GetPointCount())
        return;
    const auto i = static_cast<std::size_t>(index);
    points[i] = point;
    xs[i] = static_cast<float>(point.x);
    ys[i] = static_cast<float>(point.y);
    Compute();
}

void NaturalCubicSpline::InsertPoint(int segment)
{
    if (segment < 0 || segment >= GetSegmentCount())
        return;
    // Read the midpoint before the inserts, while the cubics still match the points. It is rounded
    // to integers, so the new curve need not keep the old shape. On a closing segment the new
    // point lands at the end of the lists.
    const SplinePoint middle = Truncated(At(static_cast<std::size_t>(segment), 0.5f));
    const auto at = static_cast<std::ptrdiff_t>(segment) + 1;
    points.insert(points.begin() + at, middle);
    xs.insert(xs.begin() + at, static_cast<float>(middle.x));
    ys.insert(ys.begin() + at, static_cast<float>(middle.y));
    Compute();
}

void NaturalCubicSpline::RemovePoint(int index)
{
    if (index < 0 || index >= GetPointCount())
        return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    points.erase(points.begin() + at);
    xs.erase(xs.begin() + at);
    ys.erase(ys.begin() + at);
    Compute();
}

void NaturalCubicSpline::Clear()
{
    points.clear();
    xs.clear();
    ys.clear();
    Compute();  // no cubics, no samples, length 0
}

void NaturalCubicSpline::SetClosed(bool flag)
{
    closed = flag;
    Compute();
}

void NaturalCubicSpline::SetSamplesPerSegment(int count)
{
    // Compute, FindSegment and GetDistanceAlong divide by this count, so it must not be 0.
    samplesPerSegment = std::max(count, 1);
    Compute();
}

bool NaturalCubicSpline::Locate(float distance, std::size_t& segment, float& t) const
{
    float rest = distance;
    for (std::size_t i = 0; i < segmentLengths.size(); ++i) {
        // The comparison is strict: a distance exactly on a joint belongs to the next segment with
        // t = 0, and the full length is not found at all. With lengths 10 and 20, distance 15
        // leaves rest 5 and gives segment 1, t = 0.25.
        if (rest - segmentLengths[i] < 0.0f) {
            segment = i;
            t = segmentLengths[i] > 0.0f ? rest / segmentLengths[i] : 0.0f;
            return true;
        }
        rest -= segmentLengths[i];
    }
    return false;
}

Opal::PointF NaturalCubicSpline::GetPointAt(float distance)
{
    if (points.size() < 2)
        return Opal::PointF(0.0f, 0.0f);
    std::size_t segment = 0;
    float t = 0.0f;
    if (!samples.empty() && Locate(distance, segment, t))
        return At(segment, t);
    // With exactly two control points there are no samples, so every distance ends here.
    return AsPoint(points.back());
}

Opal::PointF NaturalCubicSpline::GetTangentAt(float distance)
{
    if (xCubics.empty() || samples.empty() || distance < 0.0f || distance > length)
        return Opal::PointF(0.0f, 0.0f);
    // Locate leaves its outputs untouched when it fails, so these defaults answer a distance equal
    // to the length.
    std::size_t segment = xCubics.size() - 1;
    float t = 1.0f;  // the very end of the curve
    (void)Locate(distance, segment, t);
    return Opal::PointF(xCubics[segment].Slope(t), yCubics[segment].Slope(t));
}

int NaturalCubicSpline::FindPoint(const SplinePoint& point)
{
    int best = -1;
    // Starting at the radius lets one comparison both find the nearest point and reject those too
    // far away.
    float bestDistance = kPickRadius;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float d = Distance(AsPoint(points[i]), AsPoint(point));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// A sample on a joint counts for the segment it starts: with 2 samples per segment, sample 2 gives
// segment 1.
int NaturalCubicSpline::FindSegment(const SplinePoint& point)
{
    int best = -1;
    float bestDistance = kPickRadius;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float d = Distance(samples[i], AsPoint(point));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    if (best < 0)
        return -1;
    // The last sample ends the last segment.
    return std::min(best / samplesPerSegment, GetSegmentCount() - 1);
}

float NaturalCubicSpline::ProjectOnLine(const SplinePoint& a, const SplinePoint& b, const SplinePoint& p) const
{
    const float dx = static_cast<float>(b.x - a.x);
    const float dy = static_cast<float>(b.y - a.y);
    const float squared = dx * dx + dy * dy;
    if (squared == 0.0f)
        return 0.0f;
    // Not clamped to 0..1. For a = (0, 0), b = (10, 0), p = (5, 3) this is 50 / 100 = 0.5.
    return (static_cast<float>(p.x - a.x) * dx + static_cast<float>(p.y - a.y) * dy) / squared;
}

// Measures to the unbounded line through a and b, not to the stretch between them; when a equals b
// it is the distance to a.
float NaturalCubicSpline::DistanceToLine(const SplinePoint& a, const SplinePoint& b, const SplinePoint& p) const
{
    const float t = ProjectOnLine(a, b, p);
    const Opal::PointF on(static_cast<float>(a.x) + t * static_cast<float>(b.x - a.x),
                          static_cast<float>(a.y) + t * static_cast<float>(b.y - a.y));
    return Distance(on, AsPoint(p));
}

float NaturalCubicSpline::GetDistanceAlong(const SplinePoint& point)
{
    if (samples.size() < 2)
        return 0.0f;
    // The search starts at sample 1 because the projection below uses the edge that ends at the
    // nearest sample.
    std::size_t nearest = 1;
    float nearestDistance = Distance(samples[1], AsPoint(point));
    for (std::size_t e = 2; e < samples.size(); ++e) {
        const float d = Distance(samples[e], AsPoint(point));
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = e;
        }
    }
    if (!(nearestDistance < kPickRadius))
        return 0.0f;
    const std::size_t per = static_cast<std::size_t>(samplesPerSegment);
    const std::size_t segment = (nearest - 1) / per;
    // An unclamped t lets a point just past the nearest sample count beyond this edge's end.
    const float t = ProjectOnLine(Truncated(samples[nearest - 1]), Truncated(samples[nearest]), point);
    float along = 0.0f;
    for (std::size_t i = 0; i < segment; ++i)
        along += segmentLengths[i];
    // Whole segments are already added; this adds the edges of the current segment before the last
    // one. With 2 samples per segment and nearest 4, segment is 1 and only the edge from sample 2
    // to 3 is added here.
    for (std::size_t k = segment * per + 1; k < nearest; ++k)
        along += Distance(samples[k - 1], samples[k]);
    return along + t * Distance(samples[nearest - 1], samples[nearest]);
}

SplinePoint NaturalCubicSpline::GetPoint(int index) const
{
    if (index < 0 || index >= GetPointCount())
        return SplinePoint{};
    return points[static_cast<std::size_t>(index)];
}

void NaturalCubicSpline::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    graphics->SetColor(Opal::Color(170, 255, 170, 255));
    for (int i = 0; i < GetPointCount(); ++i)
        DrawPoint(graphics, i, 4);
    graphics->SetColor(Opal::Color(170, 170, 255, 255));
    // A solved curve has at least two segments and so three samples; fewer means there are no
    // cubics to draw.
    if (samples.size() < 3) {
        for (std::size_t i = 1; i < points.size(); ++i)
            graphics->DrawLine(static_cast<float>(points[i - 1].x), static_cast<float>(points[i - 1].y),
                               static_cast<float>(points[i].x), static_cast<float>(points[i].y));
        return;
    }
    for (int i = 0; i < GetSegmentCount(); ++i)
        DrawSegment(graphics, i);
}

void NaturalCubicSpline::DrawPoint(Opal::Graphics* graphics, int index, int size)
{
    if (graphics == nullptr || index < 0 || index >= GetPointCount())
        return;
    const SplinePoint& p = points[static_cast<std::size_t>(index)];
    // Size 4 at (10, 20) fills from (8, 18), which centres the square on the point.
    graphics->FillRect(static_cast<float>(p.x - size / 2), static_cast<float>(p.y - size / 2), static_cast<float>(size),
                       static_cast<float>(size));
}

void NaturalCubicSpline::DrawSegment(Opal::Graphics* graphics, int index)
{
    if (graphics == nullptr || index < 0 || index >= GetSegmentCount())
        return;
    // Segment 1 with 2 samples per segment draws the edges 2 to 3 and 3 to 4.
    const std::size_t first = static_cast<std::size_t>(index) * static_cast<std::size_t>(samplesPerSegment);
    const std::size_t last = std::min(first + static_cast<std::size_t>(samplesPerSegment), samples.size() - 1);
    for (std::size_t k = first + 1; k <= last; ++k)
        graphics->DrawLine(samples[k - 1].x, samples[k - 1].y, samples[k].x, samples[k].y);
}
