#pragma once

// What the drawing context calls of a 3D mesh's shared data. The mesh display
// objects implement it; the drawing context only draws a mesh and keeps its
// static geometry up to date.

#include <cstdint>

class KRenderSystem;

namespace OpalAnimation {

// Drawing options of one mesh draw, filled by the mesh display object.
struct Mesh3DDrawOptions;

class Mesh3DData {
public:
    virtual ~Mesh3DData() = default;
    // Draws the mesh groups of one frame (taken modulo the frame count);
    // nothing without a render system or without frames.
    virtual void Draw(KRenderSystem* renderSystem, int32_t frame, const Mesh3DDrawOptions* options) = 0;
    // Creates and uploads the static geometry when the mesh keeps one and has
    // none yet; with `drop` (or when the mesh keeps none) an existing one is
    // deleted first.
    virtual void UpdateStaticGeometry(KRenderSystem* renderSystem, bool drop) = 0;
};

}  // namespace OpalAnimation
