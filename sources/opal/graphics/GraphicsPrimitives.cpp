// Untextured primitives, prepared geometry, meshes and the shader stack of
// the drawing context.

#include "engine/render/KBatch.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/math/Color.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Mesh3DData.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

// Draws plain-coloured lines, rectangles, polygons and triangles, hands prepared geometry and
// meshes to the render system, and keeps the stack of shader programs. Outlines pass through
// DrawPolyline to DrawStrip, which FillRect also uses, while FillPolygon goes through the shared
// m_batch. DrawStrip and DrawTriangles build vertices in m_scratch, and m_scratchPolygon holds
// outline points or triangulated fills, so the contents of both last only until the next such
// call.
KBatchVertex MakeVertex(float x, float y, const float rgba[4])
{
    KBatchVertex v;
    v.x = x + KRenderSystem::pixelOffset;
    // The offset is added before the sign turns, as y grows downward in the callers' coordinates:
    // with an offset of 0.5, y = 10 becomes -10.5, not -9.5.
    v.y = -(y + KRenderSystem::pixelOffset);
    v.z = 0.0f;
    v.u = 0.0f;
    v.v = 0.0f;
    v.r = rgba[0];
    v.g = rgba[1];
    v.b = rgba[2];
    v.a = rgba[3];
    return v;
}

}  // namespace

void Graphics::DrawLine(float x1, float y1, float x2, float y2)
{
    if (!m_ownPicture || color.a <= 0.001f || ClipIsEmpty())
        return;
    m_scratchPolygon.points.clear();
    m_scratchPolygon.points.emplace_back(x1, y1);
    m_scratchPolygon.points.emplace_back(x2, y2);
    DrawPolyline(m_scratchPolygon);
}

void Graphics::DrawRect(float x, float y, float width, float height)
{
    if (!m_ownPicture || color.a <= 0.001f || ClipIsEmpty())
        return;
    m_scratchPolygon.points.clear();
    m_scratchPolygon.points.emplace_back(x, y);
    m_scratchPolygon.points.emplace_back(x + width, y);
    m_scratchPolygon.points.emplace_back(x + width, y + height);
    m_scratchPolygon.points.emplace_back(x, y + height);
    // A line strip doesn't close itself, so the first corner is repeated: five points give the
    // four edges.
    m_scratchPolygon.points.emplace_back(x, y);
    DrawPolyline(m_scratchPolygon);
}

// Draws the points as one primitive in the current colour. It doesn't test the clip, the colour or
// m_ownPicture, so callers have to do that first.
void Graphics::DrawStrip(const Vector2* points, int count, int primitiveType)
{
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    m_scratch.clear();
    for (int k = 0; k < count; ++k)
        m_scratch.push_back(MakeVertex(points[k].x, points[k].y, rgba));
    KGraphic* own = m_ownPicture.Get();
    // Images still waiting in a run were drawn earlier, so they go out before the state changes
    // and before this strip covers them.
    _FlushImageBatch();
    _ApplyRenderState();
    _ApplyImageState(own, false);
    KGeometry geometry;
    geometry.addVertices(m_scratch.data(), count, static_cast<KPrimitiveType>(primitiveType));
    if (m_renderSystem != nullptr) {
        m_renderSystem->setTexture(own, 0);
        m_renderSystem->drawGeometry(geometry);
    }
}

void Graphics::DrawPolyline(const Polygon& polygon)
{
    if (polygon.points.size() < 2 || !m_ownPicture || m_renderSystem == nullptr)
        return;
    DrawStrip(polygon.points.data(), static_cast<int>(polygon.points.size()), K_PRIMITIVE_LINE_STRIP);
}

void Graphics::FillRect(float x, float y, float width, float height)
{
    // The area decides, not each side: 0.25 by 8 is drawn, 0.5 by 1 is not. A single negative side
    // makes the product negative and draws nothing.
    if (!m_ownPicture || color.a <= 0.0f || ClipIsEmpty() || width * height < 1.0f)
        return;
    // Strip order, not outline order: the triangles are corners 0-1-2 and 1-2-3, which share the
    // diagonal. Going round the outline would leave part of the rectangle uncovered.
    const Vector2 corners[4] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
    DrawStrip(corners, 4, K_PRIMITIVE_TRIANGLE_STRIP);
}

void Graphics::FillPolygon(const Polygon& polygon)
{
    // The same checks as FillRect: a zero clip or a transparent colour draws
    // nothing.
    KGraphic* own = m_ownPicture.Get();
    KBatch* batch = m_batch.Get();
    if (own == nullptr || batch == nullptr || color.a <= 0.0f || ClipIsEmpty())
        return;
    // The result goes into the scratch polygon, so `polygon` must not be m_scratchPolygon itself:
    // its points would be gone before Triangulate reads them.
    m_scratchPolygon.points.clear();
    if (!Triangulate(polygon, m_scratchPolygon))
        return;
    // Image runs collect in the same m_batch, so a pending run has to be flushed before begin
    // starts a new one.
    _FlushImageBatch();
    _ApplyRenderState();
    _ApplyImageState(own, false);
    batch->begin(own);
    const std::vector<Vector2>& p = m_scratchPolygon.points;
    // Each three points make a triangle; the k + 2 test keeps an incomplete group at the end from
    // being read past the vector.
    for (std::size_t k = 0; k + 2 < p.size(); k += 3)
        batch->addColoredTriangle(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[k + 2].x, p[k + 2].y, color.r, color.g,
                                  color.b, color.a);
    batch->flush();
}

// `count` is in triangles, so `vertices` must hold three times as many entries. Each corner keeps
// its own colour, and the u and v of the vertices are not used.
void Graphics::DrawTriangles(const ImageVertex* vertices, int count)
{
    if (vertices == nullptr || count <= 0 || ClipIsEmpty())
        return;
    KGraphic* own = m_ownPicture.Get();
    _FlushImageBatch();
    _ApplyRenderState();
    _ApplyImageState(own, false);
    m_scratch.clear();
    for (int k = 0; k < count * 3; ++k) {
        const uint32_t c = vertices[k].color;
        float rgba[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
        // With colourising on, the vertex colour is multiplied by the current one: 0x80FF0000 has
        // alpha 128/255, about 0.5, and a current alpha of 0.5 brings it to about 0.25.
        if (colorizeImages) {
            rgba[0] *= color.r;
            rgba[1] *= color.g;
            rgba[2] *= color.b;
            rgba[3] *= color.a;
        }
        m_scratch.push_back(MakeVertex(vertices[k].x, vertices[k].y, rgba));
    }
    KGeometry geometry;
    geometry.addVertices(m_scratch.data(), count * 3, K_PRIMITIVE_TRIANGLE_LIST);
    if (m_renderSystem != nullptr) {
        m_renderSystem->setTexture(own, 0);
        m_renderSystem->drawGeometry(geometry);
    }
}

// The vertices don't pass through MakeVertex, so neither the pixel offset nor the turned y is
// applied here.
void Graphics::DrawGeometry(const KGeometry& geometry)
{
    if (ClipIsEmpty())
        return;
    _FlushImageBatch();
    _ApplyRenderState();
    if (m_renderSystem != nullptr)
        m_renderSystem->drawGeometry(geometry);
}

void Graphics::DrawGeometryTextured(const KGeometry& geometry, Image* image)
{
    if (ClipIsEmpty())
        return;
    _FlushImageBatch();
    KGraphic* picture = image != nullptr ? image->GetKGraphic() : m_ownPicture.Get();
    // An image without a picture skips only the texture setup; the geometry is still drawn. A null
    // image uses m_ownPicture instead.
    if (picture != nullptr) {
        _ApplyImageState(picture, linearFilter);
        SetTextureState(picture, 0);
    }
    _ApplyRenderState();
    if (m_renderSystem != nullptr)
        m_renderSystem->drawGeometry(geometry);
}

void Graphics::DrawMesh(OpalAnimation::Mesh3DData* mesh, int frame, const OpalAnimation::Mesh3DDrawOptions* options)
{
    if (ClipIsEmpty() || mesh == nullptr || m_renderSystem == nullptr)
        return;
    _ApplyRenderState();
    mesh->Draw(m_renderSystem, frame, options);
    mesh->UpdateStaticGeometry(m_renderSystem, false);
}

// ---- shader stack

void Graphics::PushShader(KShaderProgram* program)
{
    // Flushing comes before the program changes, so that queued images are drawn under the shader
    // they were queued with.
    _FlushImageBatch();
    if (program == nullptr)
        return;
    // shaderCount, not the vector's size, marks the top. Popped slots stay in the vector and are
    // reused, so it grows only when the stack gets deeper than before.
    if (shaderStack.size() <= static_cast<std::size_t>(shaderCount))
        shaderStack.emplace_back();
    shaderStack[static_cast<std::size_t>(shaderCount)] = program;
    ++shaderCount;
    program->setActive(true);
}

bool Graphics::PopShader()
{
    _FlushImageBatch();
    if (shaderCount == 0)
        return false;
    // The top is switched off before the one below is switched on. With the same program in both
    // places, the reverse order would leave it inactive.
    if (KShaderProgram* top = shaderStack[static_cast<std::size_t>(shaderCount - 1)])
        top->setActive(false);
    --shaderCount;
    if (shaderCount > 0)
        if (KShaderProgram* below = shaderStack[static_cast<std::size_t>(shaderCount - 1)])
            below->setActive(true);
    return true;
}

// Pops whatever is on top without comparing it to `program`, which is used only when the stack is
// already empty.
void Graphics::EndShader(KShaderProgram* program)
{
    if (!PopShader() && program != nullptr)
        program->setActive(false);
}

void Graphics::SetShader(KShaderProgram* program)
{
    shaderCount = 0;
    _FlushImageBatch();
    if (program == nullptr)
        return;
    if (shaderStack.empty())
        shaderStack.emplace_back();
    shaderStack[0] = program;
    shaderCount = 1;
    program->setActive(true);
}

void Graphics::PushColorMatrix(const ColorMatrix& matrix)
{
    AppServices* app = GetAppServices();
    KShaderProgram* program = app != nullptr ? app->GetColorMatrixProgram() : nullptr;
    if (program == nullptr)
        return;
    program->setUniformMatrix("kColorMatrix", matrix.GetMatrix());
    program->setUniformFloat("kGamma", matrix.gamma);
    // If the program is already on top, only its uniforms change and nothing is pushed: two calls
    // in a row add one entry, which one PopShader removes.
    if (shaderCount > 0 && shaderStack[static_cast<std::size_t>(shaderCount - 1)] == program)
        return;
    PushShader(program);
}

}  // namespace Opal
