#pragma once

// One picture drawn through a grid of movable control points: the picture
// is cut into (cols - 1) x (rows - 1) cells, each drawn as two textured
// triangles whose corners are the points, so moving the points bends it.
// It has no behaviour of its own: the fluid effect lays its points out
// along a curve every frame (absolute positions, per-point colours), and
// mesh effects move them about their rest positions.
//
// Point (col, row) rests at (col x cellWidth, row x cellHeight); its u, v
// are pixels inside the picture; its colour is 0xAARRGGBB. Sizes beyond
// GfxLimits::kMaxGridSide points a side are capped; with fewer than two
// columns or rows there is no cell and nothing is drawn. Draw rewrites its
// vertices in place and allocates nothing once sized.

#include <cstdint>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/render/KBatchVertex.h"
#include "engine/system/SharedItem.h"

namespace Opal {
class Color;
class Graphics;
class Image;
}  // namespace Opal

struct MeshGridPoint {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
};

class MeshGridSurface {
public:
    MeshGridSurface(int cols, int rows);
    // Shares the source's picture.
    MeshGridSurface(const MeshGridSurface& other) = default;
    MeshGridSurface& operator=(const MeshGridSurface& other) = default;

    // Every point back to (0, 0), no source position, opaque white.
    void Resize(int cols, int rows);
    // With a picture: shares it, spreads it evenly over the grid (cell size
    // = picture size / cells) and gives every point its rest position as
    // u, v, and as x, y too when `resetPositions`. Without one: nothing.
    void SetImage(const Opal::SharedItem<Opal::Image>& image, bool resetPositions);
    // The same over a rectangle's size, the picture untouched.
    void FitRect(const Opal::RectF& rect, bool resetPositions);
    // Mode 0: rest position + (x, y); mode 2: grid centre + (x, y); any
    // other: (x, y). Outside the grid: nothing.
    void SetPoint(int col, int row, float x, float y, int mode);
    void SetPointColor(int col, int row, const Opal::Color& color);
    const MeshGridPoint* GetPoint(int col, int row) const;
    int GetImageWidth() const;
    int GetImageHeight() const;
    int GetCols() const { return m_cols; }
    int GetRows() const { return m_rows; }
    float GetCellWidth() const { return m_cellWidth; }
    float GetCellHeight() const { return m_cellHeight; }
    const std::vector<KBatchVertex>& GetVertices() const { return m_vertices; }

    // The textured triangles, moved by (dx, dy).
    void Draw(Opal::Graphics& g, float dx, float dy);
    // Every cell's outline in the graphics' colour, moved by (dx, dy).
    void DrawGrid(Opal::Graphics& g, float dx, float dy) const;

private:
    bool Inside(int col, int row) const { return col >= 0 && col < m_cols && row >= 0 && row < m_rows; }
    MeshGridPoint& At(int col, int row) { return m_points[size_t(col) + size_t(row) * size_t(m_cols)]; }
    const MeshGridPoint& At(int col, int row) const { return m_points[size_t(col) + size_t(row) * size_t(m_cols)]; }
    void RestAll(bool positions);

    std::vector<KBatchVertex> m_vertices;
    std::vector<MeshGridPoint> m_points;
    Opal::SharedItem<Opal::Image> m_image;
    int m_rows = 0;
    int m_cols = 0;
    float m_cellWidth = 0.0f;
    float m_cellHeight = 0.0f;
};
