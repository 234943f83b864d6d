/*
 * Keeps a grid of control points and draws a picture stretched over it. Each point has a position,
 * which callers move, and texture coordinates in picture pixels, which stay at the rest grid, so
 * moving a point distorts the picture. Resize allocates points and vertices, SetImage or FitRect
 * then sets the cell size and the rest grid, and SetPoint moves points relative to it. Draw
 * rebuilds the vertices from the points on each call.
 */
#include "game/effects/MeshGridSurface.h"

#include <algorithm>

#include "engine/math/Color.h"
#include "engine/math/Polygon.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KRenderSystem.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxTexture.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

int Side(int n)
{
    return std::clamp(n, 0, GfxLimits::kMaxGridSide);
}

}  // namespace

MeshGridSurface::MeshGridSurface(int cols, int rows)
{
    Resize(cols, rows);
}

void MeshGridSurface::Resize(int cols, int rows)
{
    m_cols = Side(cols);
    m_rows = Side(rows);
    m_points.assign(size_t(m_cols) * size_t(m_rows), MeshGridPoint{});
    // Each cell takes two triangles, six vertices: a 3 x 2 grid has 2 cells and 12 vertices. The
    // test keeps a side of 0 from becoming a huge unsigned count.
    const size_t cells = m_cols > 1 && m_rows > 1 ? size_t(m_cols - 1) * size_t(m_rows - 1) : 0;
    m_vertices.assign(cells * 6, KBatchVertex{});
}

// With positions false only the texture coordinates are renewed and the points stay where they
// were moved.
void MeshGridSurface::RestAll(bool positions)
{
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            MeshGridPoint& p = At(c, r);
            p.u = float(c) * m_cellWidth;
            p.v = float(r) * m_cellHeight;
            if (positions) {
                p.x = p.u;
                p.y = p.v;
            }
        }
    }
}

void MeshGridSurface::SetImage(const Opal::SharedItem<Opal::Image>& image, bool resetPositions)
{
    Opal::Image* picture = image.Get();
    if (!picture)
        return;
    // The picture is kept even when the grid is too small to have cells, so its size can still be
    // asked for. The return below avoids dividing by 0.
    m_image = image;
    if (m_cols < 2 || m_rows < 2)
        return;
    // Columns are points, not cells: 200 pixels over 5 columns give cells 50 wide, with the last
    // column on the right edge.
    m_cellWidth = float(picture->GetWidth()) / float(m_cols - 1);
    m_cellHeight = float(picture->GetHeight()) / float(m_rows - 1);
    RestAll(resetPositions);
}

void MeshGridSurface::FitRect(const Opal::RectF& rect, bool resetPositions)
{
    if (m_cols < 2 || m_rows < 2)
        return;
    // Only the rectangle's size counts; its x and y play no part.
    m_cellWidth = rect.width / float(m_cols - 1);
    m_cellHeight = rect.height / float(m_rows - 1);
    RestAll(resetPositions);
}

void MeshGridSurface::SetPoint(int col, int row, float x, float y, int mode)
{
    if (!Inside(col, row))
        return;
    MeshGridPoint& p = At(col, row);
    // With 5 columns and cells 50 wide, column 3 and x = 10 give 160 in mode 0 (from rest), 110 in
    // mode 2 (from the centre) and 10 in any other mode (absolute).
    if (mode == 0) {
        p.x = float(col) * m_cellWidth + x;
        p.y = float(row) * m_cellHeight + y;
    } else if (mode == 2) {
        p.x = float(m_cols - 1) * m_cellWidth * 0.5f + x;
        p.y = float(m_rows - 1) * m_cellHeight * 0.5f + y;
    } else {
        p.x = x;
        p.y = y;
    }
}

void MeshGridSurface::SetPointColor(int col, int row, const Opal::Color& color)
{
    if (Inside(col, row))
        At(col, row).color = color.ToInt();
}

const MeshGridPoint* MeshGridSurface::GetPoint(int col, int row) const
{
    // The pointer leads into m_points, so it must not be kept across a Resize.
    return Inside(col, row) ? &At(col, row) : nullptr;
}

int MeshGridSurface::GetImageWidth() const
{
    return m_image ? m_image->GetWidth() : 0;
}

int MeshGridSurface::GetImageHeight() const
{
    return m_image ? m_image->GetHeight() : 0;
}

void MeshGridSurface::Draw(Opal::Graphics& g, float dx, float dy)
{
    Opal::Image* image = m_image.Get();
    GfxTextureArea area;
    if (m_vertices.empty() || !GetTextureArea(image, area))
        return;
    const float tw = area.width;
    const float th = area.height;
    const float ox = area.x;
    const float oy = area.y;
    const float o = KRenderSystem::pixelOffset;
    auto vertex = [&](const MeshGridPoint& p) {
        KBatchVertex v;
        v.x = p.x + dx + o;
        // y runs down on the grid and up in the vertices, so the sign flips after the offsets are
        // added.
        v.y = -(p.y + dy + o);
        v.z = 0.0f;
        // Picture pixels become fractions of the texture: with ox = 0 and tw = 256, u = 64 gives
        // 0.25.
        v.u = (p.u + ox) / tw;
        v.v = (p.v + oy) / th;
        // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF0000 is
        // red at about half alpha.
        v.r = float((p.color >> 16) & 0xFFu) / 255.0f;
        v.g = float((p.color >> 8) & 0xFFu) / 255.0f;
        v.b = float(p.color & 0xFFu) / 255.0f;
        v.a = float(p.color >> 24) / 255.0f;
        return v;
    };
    size_t k = 0;
    for (int r = 0; r + 1 < m_rows; ++r) {
        for (int c = 0; c + 1 < m_cols; ++c) {
            const KBatchVertex p0 = vertex(At(c, r));
            const KBatchVertex p1 = vertex(At(c + 1, r));
            const KBatchVertex p2 = vertex(At(c + 1, r + 1));
            const KBatchVertex p3 = vertex(At(c, r + 1));
            // The two triangles share the diagonal from p0 to p2. k ends exactly at the count
            // Resize allocated, so a change here must be matched there.
            m_vertices[k++] = p0;
            m_vertices[k++] = p1;
            m_vertices[k++] = p2;
            m_vertices[k++] = p2;
            m_vertices[k++] = p3;
            m_vertices[k++] = p0;
        }
    }
    KGeometry geometry;
    geometry.addVertices(m_vertices.data(), int32_t(m_vertices.size()), K_PRIMITIVE_TRIANGLE_LIST);
    g.DrawGeometryTextured(geometry, image);
}

void MeshGridSurface::DrawGrid(Opal::Graphics& g, float dx, float dy) const
{
    Opal::Polygon outline;
    for (int r = 0; r + 1 < m_rows; ++r) {
        for (int c = 0; c + 1 < m_cols; ++c) {
            outline.points.clear();
            // The first corner is repeated at the end to close the outline. Unlike in Draw, y is
            // passed on without a change of sign.
            for (const MeshGridPoint* p : {&At(c, r), &At(c + 1, r), &At(c + 1, r + 1), &At(c, r + 1), &At(c, r)})
                outline.points.emplace_back(p->x + dx, p->y + dy);
            g.DrawPolyline(outline);
        }
    }
}
