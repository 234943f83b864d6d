#pragma once

// Gathers textured or coloured 2D triangles of one picture into a
// caller-sized array and draws them with one render-system call when the
// picture changes, the array is full or the caller flushes.

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/math/Matrix4.h"
#include "engine/render/KBatchVertex.h"

class KGraphic;
class KRenderSystem;

class KBatch {
public:
    KBatch() = default;
    KBatch(const KBatch&) = delete;
    KBatch& operator=(const KBatch&) = delete;
    ~KBatch();

    // A fresh array of `count` default vertices; inactive afterwards.
    bool allocate(int32_t count);
    void freeVertices();
    // Binds a picture (none makes every add a no-op). Vertices queued and not
    // flushed are dropped: flush before beginning another picture.
    void begin(KGraphic* picture);
    void addQuad(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3, float x0, float y0,
                 float x1, float y1, float x2, float y2, float x3, float y3);
    // A quad whose edges run along the axes, from corner (x0, y0) with
    // texel (u0, v0) to the opposite corner (x1, y1) with texel (u1, v1):
    // the vertices addQuad writes for those four corners, with half its
    // divisions and corner placements.
    void addUprightQuad(float u0, float v0, float u1, float v1, float x0, float y0, float x1, float y1);
    // Source rectangle in texels drawn 1:1 with its top-left corner at (dx, dy).
    void addRect(float sx1, float sy1, float sx2, float sy2, float dx, float dy);
    void addTriangle(float u0, float v0, float u1, float v1, float u2, float v2, float x0, float y0, float x1, float y1,
                     float x2, float y2, float r, float g, float b, float a);
    // Untextured; ignored when a <= 0.
    void addColoredTriangle(float x0, float y0, float x1, float y1, float x2, float y2, float r, float g, float b,
                            float a);
    // Copies prepared triangles (three vertices each) as they are; with
    // normalised false, u and v are divided by the texture size.
    void addTriangles(const KBatchVertex* triangles, int32_t count, bool normalised);
    // Draws what is queued and ends the batch.
    void flush();
    // Vertices written from now on are moved by an affine matrix (a point p
    // becomes p · M, z included) as the device's world matrix would move
    // them, so quads under different transforms share one draw; none (or
    // one that leaves x and y as they are) writes them as given. Inline: a
    // drawing context sets it for every quad.
    void setVertexMatrix(const Opal::Matrix4* matrix)
    {
        m_moveVertices = matrix != nullptr && movesVertices(*matrix);
        if (m_moveVertices)
            m_vertexMatrix = *matrix;
    }

    // The render system every batch draws through.
    static void setRenderSystem(KRenderSystem* renderSystem);
    static KRenderSystem* getRenderSystem();

    bool isActive() const { return m_active; }
    int32_t getQueued() const { return m_queued; }
    int32_t getCapacity() const { return m_capacity; }
    const KBatchVertex* getVertices() const { return m_vertices.get(); }

private:
    // Flushes and re-begins on the same picture when n more vertices do not
    // fit; false when the batch cannot take them at all.
    bool makeRoom(int32_t n);
    // False for a matrix whose elements used in moving a vertex are those of
    // the identity.
    static bool movesVertices(const Opal::Matrix4& matrix)
    {
        const float* m = matrix.m;
        return m[0] != 1.0f || m[1] != 0.0f || m[2] != 0.0f || m[4] != 0.0f || m[5] != 1.0f || m[6] != 0.0f ||
               m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f;
    }
    // The position part of a vertex: the pixel offset, then the move.
    void placeVertex(KBatchVertex& vertex, float x, float y) const;
    void writeVertex(float x, float y, float u, float v, float r, float g, float b, float a);
    // Colours four placed corners with the picture's colour and writes the
    // two triangles (c0, c1, c3) and (c1, c2, c3) that share them; room for
    // six vertices is made by the caller.
    void writeCorners(KBatchVertex (&corner)[4]);

    int32_t m_capacity = 0;
    std::unique_ptr<KBatchVertex[]> m_vertices;
    bool m_active = false;
    KGraphic* m_picture = nullptr;
    float m_textureWidth = 0.0f;
    float m_textureHeight = 0.0f;
    int32_t m_queued = 0;
    bool m_moveVertices = false;
    Opal::Matrix4 m_vertexMatrix;

    static std::atomic<KRenderSystem*> s_renderSystem;
};
