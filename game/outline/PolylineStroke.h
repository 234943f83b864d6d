#pragma once

// A textured band of constant width along one side of a closed polyline,
// with rounded corners, as a triangle list drawn in one call. The band lies
// on the left-hand side of travel on a y-down screen (the side of -n for the
// edge normal n = (-y, x)). With the width equal to the corner radius, outer
// corners become arcs round the path's corner and inner corners concave arcs
// meeting both straight band edges.
//
// Texture coordinates are in texture units: one runs across the band (s0 on
// the far edge, s1 on the path, times the texture's height), the other stays
// at the texture's middle column. Vertices are opaque white.

#include <vector>

#include "engine/math/Polygon.h"
#include "game/outline/BoardOutline.h"

class PolylineStroke {
public:
    Opal::Polygon path;
    float width = 1.0f;
    float cornerRadius = 1.0f;
    // The texture's logical size; 0 means no texture (coordinates 1 and s0..s1).
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;

    // Appends the band's triangles to the vertices (earlier ones stay).
    // Segments per corner arc are clamped to 1..90; a path needs three
    // corners (a closed path's repeated last point is not one).
    void Build(int segments, float s0, float s1);

    const std::vector<OutlineVertex>& GetVertices() const { return m_vertices; }
    std::vector<OutlineVertex>& GetVertices() { return m_vertices; }
    // The band's far edge as the last Build left it.
    const std::vector<Opal::Vector2>& GetEdge() const { return m_edge; }

private:
    void AddCorner(const Opal::Vector2& c, const Opal::Vector2& in, const Opal::Vector2& out, int segments,
                   std::vector<OutlineVertex>& out_vertices);
    void AddTriangle(std::vector<OutlineVertex>& out, const Opal::Vector2& a, bool aOnPath, const Opal::Vector2& b,
                     bool bOnPath, const Opal::Vector2& c, bool cOnPath) const;

    std::vector<Opal::Vector2> m_edge;
    std::vector<OutlineVertex> m_vertices;
    float m_t = 1.0f;
    float m_s0 = 0.0f;
    float m_s1 = 1.0f;
};
