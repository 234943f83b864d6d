/*
 * Traces the alpha channel of a pixel buffer into simplified polygons. TraceAlphaOutlines has
 * MarchingSquares walk a grid of samples read through AlphaSource, and each cell sends its
 * directed segments to a Chainer, which joins them into polylines. SimplifyOutline then thins each
 * polyline before MakePolygon wraps it. Joining compares end points for exact equality, so
 * neighbouring cells must compute a shared crossing with identical arithmetic.
 * TraceBoundingOutlines adds a filter that drops outlines whose bounds lie within those of
 * another.
 */
#include "sources/opal/image/OutlineTracer.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engine/image/KImageBuffer.h"

namespace Opal {

namespace {

// Grid coordinate k of n samples over a..b. Every use goes through here so
// that the crossings two cells share are computed identically.
inline float GridCoord(float a, float b, int k, float h)
{
    return (1.0f - k * h) * a + k * h * b;
}

inline float Lerp(float a, float b, float r)
{
    return (1.0f - r) * a + r * b;
}

void EmitSegment(OutlineSegmentFn sink, void* context, const Vector2& from, const Vector2& to)
{
    // Both crossings of a cell can land on one corner when its value equals the threshold. Such a
    // segment has no direction and would only add a repeated point to a chain.
    if (from.x == to.x && from.y == to.y)
        return;
    sink(from.x, from.y, to.x, to.y, context);
}

// One cell of the walk: corner values a (top-left), b (top-right),
// c (bottom-left), d (bottom-right).
void CellStep(float a, float b, float c, float d, float xl, float xr, float yt, float yb, float t,
              OutlineSegmentFn sink, void* context)
{
    // One bit per corner above the threshold; a value equal to it counts as outside. For example,
    // only the two top corners above gives 1 + 2 = 3.
    const int kind = (a > t ? 1 : 0) | (b > t ? 2 : 0) | (c > t ? 4 : 0) | (d > t ? 8 : 0);
    if (kind == 0 || kind == 15)
        return;
    // Only the edges whose corners straddle the threshold are evaluated, so
    // no division by a zero difference happens.
    auto top = [&] { return Vector2(Lerp(xl, xr, (t - a) / (b - a)), yt); };
    // Crossings run left to right or top to bottom in all four helpers. The bottom edge of one
    // cell and the top edge of the cell below thus use the same operands in the same order and
    // match bit for bit.
    auto right = [&] { return Vector2(xr, Lerp(yt, yb, (t - b) / (d - b))); };
    auto left = [&] { return Vector2(xl, Lerp(yt, yb, (t - a) / (c - a))); };
    auto bottom = [&] { return Vector2(Lerp(xl, xr, (t - c) / (d - c)), yb); };
    // Each segment keeps the corners above the threshold on its left as seen with y pointing down.
    // One cell's segment therefore ends where its neighbour's starts, which Chainer::Add depends
    // on; swapping the ends of one case would break the chains.
    switch (kind) {
    case 1: EmitSegment(sink, context, left(), top()); break;
    case 2: EmitSegment(sink, context, top(), right()); break;
    case 3: EmitSegment(sink, context, left(), right()); break;
    case 4: EmitSegment(sink, context, bottom(), left()); break;
    case 5: EmitSegment(sink, context, bottom(), top()); break;
    // Two opposite corners are above the threshold here and in case 9. Each gets its own segment,
    // so shapes touching only diagonally stay separate outlines.
    case 6:
        EmitSegment(sink, context, top(), right());
        EmitSegment(sink, context, bottom(), left());
        break;
    case 7: EmitSegment(sink, context, bottom(), right()); break;
    case 8: EmitSegment(sink, context, right(), bottom()); break;
    case 9:
        EmitSegment(sink, context, left(), top());
        EmitSegment(sink, context, right(), bottom());
        break;
    case 10: EmitSegment(sink, context, top(), bottom()); break;
    case 11: EmitSegment(sink, context, left(), bottom()); break;
    case 12: EmitSegment(sink, context, right(), left()); break;
    case 13: EmitSegment(sink, context, right(), top()); break;
    case 14: EmitSegment(sink, context, top(), left()); break;
    default: break;
    }
}

using Polyline = std::vector<Vector2>;

inline bool SamePoint(const Vector2& p, const Vector2& q)
{
    return p.x == q.x && p.y == q.y;
}

// Joins segments into polylines by exact end-point matches.
struct Chainer {
    std::vector<Polyline> lines;

    Chainer() { lines.reserve(8); }

    void Add(const Vector2& p, const Vector2& q)
    {
        // The line count serves as "not found", since no valid index reaches it. c becomes the
        // line that ends at p, i the line that starts at q.
        const std::size_t none = lines.size();
        std::size_t c = none;
        std::size_t i = none;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (c == none && SamePoint(lines[k].back(), p))
                c = k;
            if (i == none && SamePoint(lines[k].front(), q))
                i = k;
            if (c != none && i != none)
                break;
        }
        if (c == none && i == none) {
            Polyline line;
            line.reserve(32);
            line.push_back(p);
            line.push_back(q);
            lines.push_back(std::move(line));
        } else if (c == none) {
            // Only a line starting at q exists, so the segment extends it backwards.
            lines[i].insert(lines[i].begin(), p);
        } else if (i == none || i == c) {
            // When c and i are the same line, appending q repeats its first point at the end. That
            // repeat is how SimplifyOutline recognises a closed outline.
            lines[c].push_back(q);
        } else {
            // The segment bridges two lines: A,B and C,D with the segment B to C become A,B,C,D.
            // Both its points are already present, so nothing else is added.
            lines[c].insert(lines[c].end(), lines[i].begin(), lines[i].end());
            // The last line fills the gap, so line order is not kept. The test avoids moving a
            // line onto itself.
            if (i != lines.size() - 1)
                lines[i] = std::move(lines.back());
            lines.pop_back();
        }
    }

    static void Sink(float x1, float y1, float x2, float y2, void* context)
    {
        static_cast<Chainer*>(context)->Add(Vector2(x1, y1), Vector2(x2, y2));
    }
};

struct AlphaSource {
    const uint32_t* pixels;
    int width;
    int height;

    static float Sample(float x, float y, void* context)
    {
        const auto* self = static_cast<const AlphaSource*>(context);
        const float fx = std::floor(x);
        const float fy = std::floor(y);
        // The test is written as a negation so that NaN also lands outside. Reading 0 beyond the
        // image is what lets shapes at its border close.
        if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(self->width) &&
              fy < static_cast<float>(self->height)))
            return 0.0f;
        const uint32_t px = self->pixels[static_cast<std::size_t>(fy) * static_cast<std::size_t>(self->width) +
                                         static_cast<std::size_t>(fx)];
        // Alpha is the top byte, scaled to 0..1, so thresholds use that scale too: 128 gives about
        // 0.502.
        return static_cast<float>(px >> 24) / 255.0f;
    }
};

inline float Distance(const Vector2& p, const Vector2& q)
{
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Drops the points between start and end (walking the ring forwards) that lie
// within the tolerance of the chords; the kept ones go to out, in order. The
// split is driven by an explicit stack so that long outlines cannot exhaust
// the call stack.
void SimplifyRange(const std::vector<Vector2>& ring, int start, int end, float tolerance, std::vector<Vector2>& out)
{
    const int m = static_cast<int>(ring.size());
    if (m == 0)
        return;
    struct Task {
        int start;
        int end;  // -1: output the point `start`
    };
    std::vector<Task> stack;
    stack.push_back({start, end});
    while (!stack.empty()) {
        const Task task = stack.back();
        stack.pop_back();
        if (task.end < 0) {
            out.push_back(ring[static_cast<std::size_t>(task.start)]);
            continue;
        }
        const int s = task.start;
        const int e = task.end;
        // Counts the steps from s to e around the ring; 0 or 1 means no point lies between. With
        // 10 points, 8 to 1 is 3 steps, passing 9 and 0.
        if ((m + e - s) % m <= 1)
            continue;
        const Vector2& ps = ring[static_cast<std::size_t>(s)];
        const Vector2& pe = ring[static_cast<std::size_t>(e)];
        const float chord = Distance(ps, pe);
        // A very short chord gives a poor direction to measure from. If the whole path along it is
        // also no longer than half the tolerance, its points can go without the distance test.
        if (chord < tolerance * 0.5f) {
            float sum = 0.0f;
            bool within = true;
            for (int k = s; k != e;) {
                const int next = (k + 1) % m;
                sum += Distance(ring[static_cast<std::size_t>(k)], ring[static_cast<std::size_t>(next)]);
                if (sum > tolerance * 0.5f) {
                    within = false;
                    break;
                }
                k = next;
            }
            if (within)
                continue;
        }
        // FLT_MIN prevents division by zero when both ends coincide, and vanishes in rounding for
        // chords of ordinary length.
        const float scale = chord + FLT_MIN;
        const Vector2 normal((ps.y - pe.y) / scale, (pe.x - ps.x) / scale);
        const float base = ps.x * normal.x + ps.y * normal.y;
        int far = -1;
        float farDistance = 0.0f;
        for (int k = (s + 1) % m; k != e; k = (k + 1) % m) {
            const Vector2& p = ring[static_cast<std::size_t>(k)];
            // Distance from the line through both ends. For (0,0) to (10,0) the normal is (0,1)
            // and base is 0, so (5,3) is 3 away and survives a tolerance of 1.
            const float d = std::fabs(p.x * normal.x + p.y * normal.y - base);
            if (far < 0 || d > farDistance) {
                far = k;
                farDistance = d;
            }
        }
        if (far < 0 || !(farDistance > tolerance))
            continue;
        // Processed in this order: start..far, the far point, far..end.
        stack.push_back({far, e});
        stack.push_back({far, -1});
        stack.push_back({s, far});
    }
}

Polygon MakePolygon(std::vector<Vector2> points)
{
    Polygon polygon;
    polygon.points = std::move(points);
    polygon.ComputeBounds();
    polygon.ComputeArea();
    polygon.ComputeCentroid();
    return polygon;
}

}  // namespace

void MarchingSquares(float x0, float y0, float x1, float y1, int columns, int rows, float threshold,
                     OutlineSegmentFn sink, void* sinkContext, OutlineSampleFn sample, void* sampleContext)
{
    // Columns and rows count samples, not cells, so a single cell needs two of each. Smaller grids
    // would also divide by zero below.
    if (columns < 2 || rows < 2 || sink == nullptr || sample == nullptr)
        return;
    const float hx = 1.0f / static_cast<float>(columns - 1);
    const float hy = 1.0f / static_cast<float>(rows - 1);
    std::vector<float> row(static_cast<std::size_t>(columns));
    const float yFirst = GridCoord(y0, y1, 0, hy);
    for (int i = 0; i < columns; ++i)
        row[static_cast<std::size_t>(i)] = sample(GridCoord(x0, x1, i, hx), yFirst, sampleContext);
    for (int j = 0; j + 1 < rows; ++j) {
        const float yt = GridCoord(y0, y1, j, hy);
        const float yb = GridCoord(y0, y1, j + 1, hy);
        // row[] holds row j; it is overwritten with row j + 1 as the walk
        // moves right, keeping the old top-left value aside.
        float topLeft = row[0];
        row[0] = sample(GridCoord(x0, x1, 0, hx), yb, sampleContext);
        for (int i = 0; i + 1 < columns; ++i) {
            const float xl = GridCoord(x0, x1, i, hx);
            const float xr = GridCoord(x0, x1, i + 1, hx);
            // At this point row[i + 1] still holds the upper row while row[i] already holds the
            // lower one. It must be read before bottomRight overwrites it; this order lets one
            // buffer serve the walk and samples each grid point once.
            const float topRight = row[static_cast<std::size_t>(i + 1)];
            const float bottomLeft = row[static_cast<std::size_t>(i)];
            const float bottomRight = sample(xr, yb, sampleContext);
            row[static_cast<std::size_t>(i + 1)] = bottomRight;
            CellStep(topLeft, topRight, bottomLeft, bottomRight, xl, xr, yt, yb, threshold, sink, sinkContext);
            topLeft = topRight;
        }
    }
}

std::vector<Vector2> SimplifyOutline(const std::vector<Vector2>& points, float tolerance)
{
    std::vector<Vector2> out;
    const std::size_t n = points.size();
    if (n == 0)
        return out;
    out.reserve(n < 16 ? 16 : n);
    // An open line keeps both ends, which are added here because SimplifyRange outputs only points
    // between them. A single point comes back twice.
    if (n < 2 || !SamePoint(points.front(), points.back())) {
        out.push_back(points.front());
        SimplifyRange(points, 0, static_cast<int>(n - 1), tolerance, out);
        out.push_back(points.back());
        return out;
    }
    // The repeated last point is left out so that index arithmetic modulo the ring size meets each
    // stored point once.
    const std::vector<Vector2> ring(points.begin(), points.end() - 1);
    // The leftmost and rightmost points, with y breaking ties, split the ring into two halves.
    // They are chosen by coordinates, so the place where the chain happened to start does not
    // matter.
    int lo = 0;
    int hi = 0;
    for (int k = 1; k < static_cast<int>(ring.size()); ++k) {
        const Vector2& p = ring[static_cast<std::size_t>(k)];
        const Vector2& l = ring[static_cast<std::size_t>(lo)];
        const Vector2& h = ring[static_cast<std::size_t>(hi)];
        if (p.x < l.x || (p.x == l.x && p.y < l.y))
            lo = k;
        else if (p.x > h.x || (p.x == h.x && p.y > h.y))
            hi = k;
    }
    out.push_back(ring[static_cast<std::size_t>(lo)]);
    SimplifyRange(ring, lo, hi, tolerance, out);
    out.push_back(ring[static_cast<std::size_t>(hi)]);
    SimplifyRange(ring, hi, lo, tolerance, out);
    // Repeating the first point hands the outline back closed, as it came in.
    out.push_back(ring[static_cast<std::size_t>(lo)]);
    return out;
}

std::vector<Polygon> TraceAlphaOutlines(const KImageBuffer& pixels, float threshold, float tolerance)
{
    std::vector<Polygon> result;
    const KPixelArray data = pixels.GetPixels();
    const int w = pixels.GetWidth();
    const int h = pixels.GetHeight();
    if (!data || w <= 0 || h <= 0)
        return result;
    AlphaSource source{data.Get(), w, h};
    Chainer chainer;
    // The samples sit one unit apart on pixel centres, with one extra ring outside. A width of 2
    // gives x = -0.5, 0.5, 1.5, 2.5, where the outer two read as 0. The source holds only a raw
    // pointer, so data stays in scope during the walk.
    MarchingSquares(-0.5f, -0.5f, static_cast<float>(w) + 0.5f, static_cast<float>(h) + 0.5f, w + 2, h + 2, threshold,
                    &Chainer::Sink, &chainer, &AlphaSource::Sample, &source);
    result.reserve(chainer.lines.size());
    for (const Polyline& line : chainer.lines)
        result.push_back(MakePolygon(SimplifyOutline(line, tolerance)));
    return result;
}

std::vector<Polygon> TraceBoundingOutlines(const KImageBuffer& pixels, float threshold, float tolerance)
{
    std::vector<Polygon> all = TraceAlphaOutlines(pixels, threshold, tolerance);
    std::vector<bool> removed(all.size(), false);
    for (std::size_t c = 0; c < all.size(); ++c) {
        // A removed outline need not be tested as a container: whatever its box encloses is also
        // enclosed by the box that removed it.
        if (removed[c])
            continue;
        const RectF& cb = all[c].bounds;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (k == c || removed[k])
                continue;
            const RectF& kb = all[k].bounds;
            // Left and top edges may coincide, but right and bottom must lie strictly inside, so
            // equal boxes do not remove each other. Within a box from 0 to 10 on both axes, one
            // from 2 to 4 goes and one from 4 to 10 stays. Only boxes are compared, so a separate
            // shape in a notch of a larger one goes too.
            if (kb.x >= cb.x && kb.x < cb.x + cb.width && kb.y >= cb.y && kb.y < cb.y + cb.height &&
                cb.x <= kb.x + kb.width && cb.x + cb.width > kb.x + kb.width && cb.y <= kb.y + kb.height &&
                cb.y + cb.height > kb.y + kb.height)
                removed[k] = true;
        }
    }
    std::vector<Polygon> kept;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (!removed[k])
            kept.push_back(std::move(all[k]));
    return kept;
}

}  // namespace Opal
