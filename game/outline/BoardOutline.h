#pragma once

// The shape of a level's board: its groups of present cells (joined through
// corners on square grids), the holes they enclose, one outline per group
// and per hole, the paths the shadow band follows and the triangles that
// shade the holes. Built once at set-up from the cells present then (cell
// level above 0, ground ignored); it does not follow later changes.
//
// A missing region that reaches the grid's edge (through missing cells
// joined by edges) is outside and gets nothing; one closed on all sides is a
// hole. Outlines come from the union of the cells' own outlines in integer
// pixels; on square grids a group's outline is widened by one pixel so that
// squares meeting only at a corner merge.

#include <cstdint>
#include <vector>

#include "engine/math/Polygon.h"

class MatchBoard;

struct OutlineVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t argb = 0;
};

class BoardOutline {
public:
    // Translucent light grey of the hole fill (red, green, blue 250, alpha 100).
    static constexpr uint32_t kHoleFill = (100u << 24) | (250u << 16) | (250u << 8) | 250u;
    // The band is pulled this far onto the cells.
    static constexpr float kStrokeInset = 3.0f;
    static constexpr float kBandWidth = 14.0f;

    explicit BoardOutline(const MatchBoard& board);

    // Labels after the first pass (positive cell groups, -1 outside, -2 and
    // below holes) and after the merges (holes carry their group's label).
    const std::vector<int>& GetLabels() const { return m_labels; }
    const std::vector<int>& GetResolvedLabels() const { return m_resolved; }
    const std::vector<Opal::Polygon>& GetOuterOutlines() const { return m_outer; }
    const std::vector<Opal::Polygon>& GetHoleOutlines() const { return m_holes; }
    // Outer outlines, then holes, all with the cells on the same side, pulled
    // onto the cells: the shadow band's centre-side edges.
    const std::vector<Opal::Polygon>& GetStrokePaths() const { return m_strokePaths; }
    // Three vertices per triangle of the hole fill.
    const std::vector<OutlineVertex>& GetFillVertices() const { return m_fill; }
    // The shadow band along every stroke path: 14 units wide on the side
    // away from the cells, rounded corners of radius 14 in three steps, the
    // texture's height running from 0 on the far edge to 1 on the path.
    // A texture size of 0 gives coordinates in 0..1.
    std::vector<OutlineVertex> BuildShadowBand(float textureWidth, float textureHeight) const;

private:
    void LabelCells();
    void BuildOutline(int label);
    void BuildStrokes();
    void BuildFill();

    const MatchBoard& m_board;
    int m_columns;
    int m_rows;
    std::vector<int> m_labels;
    std::vector<int> m_resolved;
    std::vector<Opal::Polygon> m_outer;
    std::vector<Opal::Polygon> m_holes;
    std::vector<Opal::Polygon> m_strokePaths;
    std::vector<OutlineVertex> m_fill;
    int m_nextCellLabel = 1;
    int m_nextHoleLabel = -2;
};
