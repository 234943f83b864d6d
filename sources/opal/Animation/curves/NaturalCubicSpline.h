#pragma once

// A parametric spline through integer control points in the plane, open or
// closed (a closed one has one more segment, from the last point back to the
// first), sampled into a polyline with arc lengths, with editing operations
// and debug drawing. It needs at least three control points for segments;
// with fewer there are no cubics and no samples. Every edit recomputes the
// curve. Picking compares distances with "less than" 20 units.

#include <vector>

#include "engine/math/Vector.h"

namespace Opal {
class Graphics;
}

struct SplinePoint {
    int x = 0;
    int y = 0;
};

// a + b t + c t^2 + d t^3 for t in 0..1.
struct Cubic {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    float Value(float t) const { return ((d * t + c) * t + b) * t + a; }
    float Slope(float t) const { return (3.0f * d * t + 2.0f * c) * t + b; }
};

class NaturalCubicSpline {
public:
    static constexpr float kPickRadius = 20.0f;

    NaturalCubicSpline() = default;
    virtual ~NaturalCubicSpline() = default;

    // Control points as squares and the polyline (straight lines between
    // the control points while there are fewer than three samples).
    virtual void Draw(Opal::Graphics* graphics);
    virtual void DrawPoint(Opal::Graphics* graphics, int index, int size);
    virtual void DrawSegment(Opal::Graphics* graphics, int index);
    virtual void AddPoint(const SplinePoint& point);
    // Appends all, then computes once.
    virtual void AddPoints(const std::vector<SplinePoint>& more);
    virtual void Compute();
    // The point at distance d along the polyline; the last control point
    // beyond the end; (0, 0) with fewer than two control points.
    virtual Opal::PointF GetPointAt(float distance);
    // The derivative of both cubics there; (0, 0) outside 0..length.
    virtual Opal::PointF GetTangentAt(float distance);
    virtual int GetPointCount() const { return static_cast<int>(points.size()); }
    virtual int GetSegmentCount() const { return static_cast<int>(xCubics.size()); }
    virtual float GetLength() const { return length; }
    virtual void SetClosed(bool flag);
    virtual bool IsClosed() const { return closed; }
    virtual int GetSamplesPerSegment() const { return samplesPerSegment; }
    // At least 1.
    virtual void SetSamplesPerSegment(int count);
    // Inserts the midpoint of a segment after its first control point.
    virtual void InsertPoint(int segment);
    virtual void RemovePoint(int index);
    virtual void Clear();
    // How far along the curve the point lies (0 when it is not within the
    // pick radius of a sample).
    virtual float GetDistanceAlong(const SplinePoint& point);
    // The nearest control point within the pick radius (the first on ties);
    // -1 when none.
    virtual int FindPoint(const SplinePoint& point);
    // The segment of the nearest sample within the pick radius; -1 when none.
    virtual int FindSegment(const SplinePoint& point);
    // (0, 0) outside the range.
    virtual SplinePoint GetPoint(int index) const;
    // Ignored outside the range.
    virtual void SetPoint(int index, const SplinePoint& point);
    virtual std::vector<Cubic> SolveOpen(const std::vector<float>& values) const;
    virtual std::vector<Cubic> SolveClosed(const std::vector<float>& values) const;
    // t of the projection of p onto the line a-b (0 when a is b).
    virtual float ProjectOnLine(const SplinePoint& a, const SplinePoint& b, const SplinePoint& p) const;
    virtual float DistanceToLine(const SplinePoint& a, const SplinePoint& b, const SplinePoint& p) const;

    const std::vector<Opal::PointF>& GetSamples() const { return samples; }

private:
    // The segment that holds distance d and the t within it; false when d
    // lies beyond the polyline.
    bool Locate(float distance, std::size_t& segment, float& t) const;
    Opal::PointF At(std::size_t segment, float t) const;

    std::vector<Cubic> yCubics;
    std::vector<Cubic> xCubics;
    std::vector<float> xs, ys;
    std::vector<SplinePoint> points;
    std::vector<Opal::PointF> samples;
    std::vector<float> segmentLengths;
    float length = 0.0f;
    int samplesPerSegment = 2;
    bool closed = false;
};
