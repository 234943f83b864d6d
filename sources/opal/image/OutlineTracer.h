#pragma once

// Traces the outlines of an image's alpha channel: samples the alpha on a
// grid, runs marching squares for the edges where it crosses a threshold,
// chains the edges into polylines and simplifies each within a tolerance.

#include <vector>

#include "engine/math/Polygon.h"

class KImageBuffer;

namespace Opal {

using OutlineSampleFn = float (*)(float x, float y, void* context);
using OutlineSegmentFn = void (*)(float x1, float y1, float x2, float y2, void* context);

// Walks a grid of columns × rows samples over (x0, y0)-(x1, y1) and hands
// every edge segment where the samples cross `threshold` to the sink. A
// sample is inside when it is greater than the threshold. Crossings shared by
// neighbouring cells come out bit-identical. Fewer than two columns or rows
// give no segments.
void MarchingSquares(float x0, float y0, float x1, float y1, int columns, int rows, float threshold,
                     OutlineSegmentFn sink, void* sinkContext, OutlineSampleFn sample, void* sampleContext);

// Every outline of the alpha channel (threshold in 0..1, tolerance in
// pixels), holes and islands included. Closed outlines start and end at their
// leftmost point. No pixels: no outlines.
std::vector<Polygon> TraceAlphaOutlines(const KImageBuffer& pixels, float threshold, float tolerance);

// The traced outlines less those that lie inside another one's bounds.
std::vector<Polygon> TraceBoundingOutlines(const KImageBuffer& pixels, float threshold, float tolerance);

// Simplifies one polyline within the tolerance (exposed for tests). A closed
// polyline comes back closed, starting at its leftmost point.
std::vector<Vector2> SimplifyOutline(const std::vector<Vector2>& points, float tolerance);

}  // namespace Opal
