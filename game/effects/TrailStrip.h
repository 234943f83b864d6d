#pragma once

// The ribbon that follows a flying item: the head's position is sampled at a
// fixed rate (and wherever the texture completes a repeat), each sampled
// point gets two edge vertices across the direction of travel, the edges
// drift apart and the points fade, and the history is drawn as one textured
// strip ending in a soft tip at the head. The owner supplies the head through
// SetSource, updates the strip every frame and draws it; after StopEmitting
// it keeps updating until IsFinished (the points have faded and gone).
//
// Settings are written by the owner after construction. A point count, an
// interval or a segment length that is no positive number (or not a number)
// samples nothing, so such a strip never divides by zero and is finished as
// soon as it stops emitting. Random drift comes from the effects' generator
// (GfxRandom.h).
//
// The history is a ring of points and the vertex list is kept between frames:
// once both have grown to their size, neither Update nor Draw allocates.

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/KBatchVertex.h"

namespace Opal {
class Graphics;
class Image;
}  // namespace Opal

struct TrailPoint {
    Opal::Vector2 position;
    // From this point to the point its edges face.
    Opal::Vector2 facing;
    // Drift of the edge vertices, pixels per second.
    Opal::Vector2 velocity;
    Opal::Vector2 edgeA;
    Opal::Vector2 edgeB;
    // Texture distance where the segment leaving this point starts and where
    // the segment arriving at it ends (repeats of segmentLength).
    float texStart = 0.0f;
    float texEnd = 0.0f;
    float alpha = 1.0f;
    float birthTime = 0.0f;
    float maxAlpha = 1.0f;
};

class TrailStrip {
public:
    using Source = std::function<Opal::Vector2()>;

    // History length in points.
    int maxPoints = 10;
    // Ribbon width in pixels.
    float width = 16.0f;
    // Pixels of travel per texture repeat; reaching it forces a point.
    float segmentLength = 16.0f;
    // Seconds between two sampled points.
    float emitInterval = 0.025f;
    // Top speed (pixels per second) of the sideways drift of new points; 0
    // gives none.
    float randomSpread = 0.0f;
    // Seconds a point stays at full opacity, then seconds it takes to fade.
    float fadeDelay = 0.5f;
    float fadeTime = 1.0f;

    TrailStrip() = default;
    TrailStrip(const TrailStrip&) = delete;
    TrailStrip& operator=(const TrailStrip&) = delete;

    // Replaces the head's source; it is asked at most once per update.
    void SetSource(Source source);
    void Update(float dt);
    // With `image` (a picture with a texture) the strip's u, v map into the
    // picture's area of its texture; without, the graphics' own texture is
    // used with the raw coordinates. Vertices take the graphics' colour when
    // it colourises images, else opaque white, times each point's alpha.
    void Draw(Opal::Graphics& g, Opal::Image* image);
    void StartEmitting(bool clear);
    // Without clear, ends the ribbon in a narrow transparent tip at the head.
    void StopEmitting(bool clear);
    bool IsFinished() const { return !m_emitting && m_count == 0; }
    bool IsEmitting() const { return m_emitting; }

    // The history, oldest first.
    int GetPointCount() const { return int(m_count); }
    const TrailPoint& GetPoint(int index) const { return At(size_t(index)); }
    float GetTime() const { return m_time; }
    // The vertices of the last Draw (6 per pair of points, 3 for the tip).
    const std::vector<KBatchVertex>& GetVertices() const { return m_vertices; }

private:
    bool CanSample() const;
    Opal::Vector2 Head(bool fresh);
    TrailPoint& At(size_t index) { return m_ring[(m_first + index) % m_ring.size()]; }
    const TrailPoint& At(size_t index) const { return m_ring[(m_first + index) % m_ring.size()]; }
    TrailPoint& Newest() { return At(m_count - 1); }
    TrailPoint& AddPoint(Opal::Vector2 q);
    void DropOldest();
    void Face(TrailPoint& p, Opal::Vector2 target, float w) const;
    void FadePoints(float dt);
    void Emit();
    void PutVertex(Opal::Vector2 p, float u, float v, float alpha);

    std::vector<TrailPoint> m_ring;
    size_t m_first = 0;
    size_t m_count = 0;
    float m_time = 0.0f;
    int m_frame = 0;
    float m_lastEmitTime = -0.025f;
    Source m_source;
    Opal::Vector2 m_cachedHead;
    int m_cachedFrame = -1;
    bool m_emitting = true;

    // Per-draw state, kept to save allocations.
    std::vector<KBatchVertex> m_vertices;
    float m_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
