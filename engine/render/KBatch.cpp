/*
 * Queues 2D triangles of one picture in a vertex array and hands them to the shared render system
 * as a single triangle list. A run goes allocate, begin with a picture, the adds, then flush. An
 * add asks makeRoom for space first, which draws and restarts the batch when the array is full.
 * Quads are placed and coloured here and written as two triangles. Since flush ends the batch,
 * adds after it do nothing until the next begin.
 */
#include "engine/render/KBatch.h"

#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"

// Shared by all batches and atomic, so one thread can replace the render system while another
// reads the pointer; the batches do not own what it points to.
std::atomic<KRenderSystem*> KBatch::s_renderSystem{nullptr};

KBatch::~KBatch() = default;

void KBatch::setRenderSystem(KRenderSystem* renderSystem)
{
    s_renderSystem.store(renderSystem);
}

KRenderSystem* KBatch::getRenderSystem()
{
    return s_renderSystem.load();
}

// Replaces the array, dropping anything queued. A zero or negative count gives a capacity of 0,
// with which makeRoom refuses every primitive.
bool KBatch::allocate(int32_t count)
{
    m_vertices = std::make_unique_for_overwrite<KBatchVertex[]>(count > 0 ? count : 0);
    m_capacity = count > 0 ? count : 0;
    m_queued = 0;
    m_active = false;
    return true;
}

void KBatch::freeVertices()
{
    m_vertices.reset();
    m_capacity = 0;
    m_active = false;
    m_queued = 0;
}

// The texture size is read once here and reused by the adds to turn texels into 0..1 coordinates,
// so a picture whose texture changes size needs a new begin.
void KBatch::begin(KGraphic* picture)
{
    m_queued = 0;
    m_picture = picture;
    if (picture) {
        m_textureWidth = picture->getTextureWidth(0);
        m_textureHeight = picture->getTextureHeight(0);
        m_active = true;
    } else {
        m_active = false;
    }
}

// With a capacity of 8 and 6 vertices queued, a request for 6 needs 12, so the 6 are drawn and the
// queue restarts at 0. The begin after the flush is needed because flush leaves the batch
// inactive.
bool KBatch::makeRoom(int32_t n)
{
    // A batch smaller than one primitive can never take it.
    if (m_capacity < n)
        return false;
    if (m_capacity < m_queued + n) {
        KGraphic* picture = m_picture;
        flush();
        begin(picture);
    }
    return m_active;
}

// Points are row vectors: the translation sits in m[12..14], and m[8..10] are left out because z
// is 0 before the move. The offset and the flip of y come first, so the matrix works in the
// device's y-up space.
void KBatch::placeVertex(KBatchVertex& vertex, float x, float y) const
{
    vertex.x = x + KRenderSystem::pixelOffset;
    vertex.y = -(y + KRenderSystem::pixelOffset);
    vertex.z = 0.0f;
    if (m_moveVertices) {
        const float* m = m_vertexMatrix.m;
        // Copies are needed because vertex.x is overwritten before the y and z sums use it.
        const float px = vertex.x;
        const float py = vertex.y;
        vertex.x = px * m[0] + py * m[4] + m[12];
        vertex.y = px * m[1] + py * m[5] + m[13];
        vertex.z = px * m[2] + py * m[6] + m[14];
    }
}

// Does not check for space: the caller must have had true from makeRoom for the whole primitive.
void KBatch::writeVertex(float x, float y, float u, float v, float r, float g, float b, float a)
{
    KBatchVertex& vertex = m_vertices[m_queued++];
    placeVertex(vertex, x, y);
    vertex.u = u;
    vertex.v = v;
    vertex.r = r;
    vertex.g = g;
    vertex.b = b;
    vertex.a = a;
}

// Reads m_picture without a test, which holds because callers get here only while the batch is
// active, and begin makes it active only for a picture.
void KBatch::writeCorners(KBatchVertex (&corner)[4])
{
    const float* c = m_picture->m_color;
    for (KBatchVertex& vertex : corner) {
        vertex.r = c[0];
        vertex.g = c[1];
        vertex.b = c[2];
        vertex.a = c[3];
    }
    KBatchVertex* out = &m_vertices[m_queued];
    out[0] = corner[0];
    out[1] = corner[1];
    out[2] = corner[3];
    out[3] = corner[1];
    out[4] = corner[2];
    out[5] = corner[3];
    m_queued += 6;
}

// Corners must be given in order around the quad, since the shared diagonal runs from corner 1 to
// corner 3. Texels are divided by the texture size: u = 32 in a texture 128 wide becomes 0.25.
void KBatch::addQuad(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3, float x0, float y0,
                     float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (!m_active || !makeRoom(6))
        return;
    // Each corner is placed (and moved) once, then written into the two
    // triangles (c0, c1, c3) and (c1, c2, c3) that share it.
    const float tw = m_textureWidth;
    const float th = m_textureHeight;
    KBatchVertex corner[4];
    placeVertex(corner[0], x0, y0);
    placeVertex(corner[1], x1, y1);
    placeVertex(corner[2], x2, y2);
    placeVertex(corner[3], x3, y3);
    corner[0].u = u0 / tw;
    corner[0].v = v0 / th;
    corner[1].u = u1 / tw;
    corner[1].v = v1 / th;
    corner[2].u = u2 / tw;
    corner[2].v = v2 / th;
    corner[3].u = u3 / tw;
    corner[3].v = v3 / th;
    writeCorners(corner);
}

void KBatch::addUprightQuad(float u0, float v0, float u1, float v1, float x0, float y0, float x1, float y1)
{
    if (!m_active || !makeRoom(6))
        return;
    // A matrix may turn the edges: each corner is then moved on its own, as
    // addQuad moves it; the texels still go once per edge.
    if (m_moveVertices) {
        const float uLeft = u0 / m_textureWidth;
        const float uRight = u1 / m_textureWidth;
        const float vTop = v0 / m_textureHeight;
        const float vBottom = v1 / m_textureHeight;
        KBatchVertex corner[4];
        placeVertex(corner[0], x0, y0);
        placeVertex(corner[1], x1, y0);
        placeVertex(corner[2], x1, y1);
        placeVertex(corner[3], x0, y1);
        corner[0].u = corner[3].u = uLeft;
        corner[1].u = corner[2].u = uRight;
        corner[0].v = corner[1].v = vTop;
        corner[2].v = corner[3].v = vBottom;
        writeCorners(corner);
        return;
    }
    // The same sums and quotients addQuad makes, once per edge instead of
    // once per corner.
    const float left = x0 + KRenderSystem::pixelOffset;
    const float right = x1 + KRenderSystem::pixelOffset;
    const float top = -(y0 + KRenderSystem::pixelOffset);
    const float bottom = -(y1 + KRenderSystem::pixelOffset);
    const float uLeft = u0 / m_textureWidth;
    const float uRight = u1 / m_textureWidth;
    const float vTop = v0 / m_textureHeight;
    const float vBottom = v1 / m_textureHeight;
    const float* c = m_picture->m_color;
    const KBatchVertex topLeft{left, top, 0.0f, uLeft, vTop, c[0], c[1], c[2], c[3]};
    const KBatchVertex topRight{right, top, 0.0f, uRight, vTop, c[0], c[1], c[2], c[3]};
    const KBatchVertex bottomRight{right, bottom, 0.0f, uRight, vBottom, c[0], c[1], c[2], c[3]};
    const KBatchVertex bottomLeft{left, bottom, 0.0f, uLeft, vBottom, c[0], c[1], c[2], c[3]};
    KBatchVertex* out = &m_vertices[m_queued];
    out[0] = topLeft;
    out[1] = topRight;
    out[2] = bottomLeft;
    out[3] = topRight;
    out[4] = bottomRight;
    out[5] = bottomLeft;
    m_queued += 6;
}

// The source size is also the drawn size: texels (16, 0) to (48, 32) placed at (100, 50) cover the
// screen up to (132, 82).
void KBatch::addRect(float sx1, float sy1, float sx2, float sy2, float dx, float dy)
{
    const float w = sx2 - sx1;
    const float h = sy2 - sy1;
    addQuad(sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2, dx, dy, dx + w, dy, dx + w, dy + h, dx, dy + h);
}

// The colour comes from the arguments, not from the picture as it does for quads.
void KBatch::addTriangle(float u0, float v0, float u1, float v1, float u2, float v2, float x0, float y0, float x1,
                         float y1, float x2, float y2, float r, float g, float b, float a)
{
    if (!m_active || !makeRoom(3))
        return;
    const float tw = m_textureWidth;
    const float th = m_textureHeight;
    writeVertex(x0, y0, u0 / tw, v0 / th, r, g, b, a);
    writeVertex(x1, y1, u1 / tw, v1 / th, r, g, b, a);
    writeVertex(x2, y2, u2 / tw, v2 / th, r, g, b, a);
}

// Still needs a batch begun with a picture, as flush binds that picture for the whole array; these
// vertices all use texture coordinate (0, 0).
void KBatch::addColoredTriangle(float x0, float y0, float x1, float y1, float x2, float y2, float r, float g, float b,
                                float a)
{
    if (a <= 0.0f || !m_active || !makeRoom(3))
        return;
    writeVertex(x0, y0, 0.0f, 0.0f, r, g, b, a);
    writeVertex(x1, y1, 0.0f, 0.0f, r, g, b, a);
    writeVertex(x2, y2, 0.0f, 0.0f, r, g, b, a);
}

// count is in triangles, so the source must hold count * 3 vertices. Positions bypass placeVertex:
// they must already include the pixel offset and flipped y, and the vertex matrix does not touch
// them.
void KBatch::addTriangles(const KBatchVertex* triangles, int32_t count, bool normalised)
{
    if (!m_active || triangles == nullptr)
        return;
    for (int32_t t = 0; t < count; ++t) {
        // Asked per triangle, so an input larger than the array is spread over several draws
        // without splitting a triangle.
        if (!makeRoom(3))
            return;
        for (int k = 0; k < 3; ++k) {
            KBatchVertex& vertex = m_vertices[m_queued++];
            vertex = triangles[t * 3 + k];
            if (!normalised) {
                vertex.u /= m_textureWidth;
                vertex.v /= m_textureHeight;
            }
        }
    }
}

// Without a render system the queued vertices are dropped, not kept for later. The batch is
// inactive afterwards in every case.
void KBatch::flush()
{
    KRenderSystem* renderSystem = s_renderSystem.load();
    if (m_active && m_queued > 0 && renderSystem) {
        KGeometry geometry;
        geometry.addVertices(m_vertices.get(), m_queued, K_PRIMITIVE_TRIANGLE_LIST);
        renderSystem->setTexture(m_picture, 0);
        renderSystem->drawGeometry(geometry);
        renderSystem->addBatchPrimitives(geometry.getPrimitiveCount());
    }
    m_active = false;
    m_queued = 0;
}
