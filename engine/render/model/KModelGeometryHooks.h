#pragma once

// The replaceable steps of turning a KModel into a flat triangle list (the
// mesh data's geometry build) and of drawing it: the order and grouping of
// materials, which groups are left out, how one corner becomes a device
// vertex, and where a material's texture comes from. Each default does what
// a plain mesh needs; the mesh lighter replaces the vertex step.
//
// The build runs on a loader or task worker: sorter, culler and shader must
// not touch the display tree.

#include <string>

#include "engine/render/KBatchVertex.h"
#include "engine/render/model/KModel.h"

class KGraphic;

// Where a material's texture is found when a mesh draws (main thread).
class KModelMaterialLookup {
public:
    virtual ~KModelMaterialLookup() = default;
    // The picture to bind for the texture name, or none.
    virtual KGraphic* GetTexture(const std::string& textureName) = 0;
};

// Draw order of materials: those without the sort flag (the alpha-map flag)
// first, then by texture name byte-wise; two materials are equivalent (drawn
// as one batch when adjacent) when flag and texture name are equal.
class KMaterialSorter {
public:
    virtual ~KMaterialSorter() = default;
    virtual bool Less(const KModelMaterial& a, const KModelMaterial& b) const;
    virtual bool Equivalent(const KModelMaterial& a, const KModelMaterial& b) const;
};

// Leaves groups out of the build; the default keeps every group.
class KModelGroupCuller {
public:
    virtual ~KModelGroupCuller() = default;
    virtual bool Cull(const KModelGroup& group) const;
};

// Turns one corner into a device vertex: x = x + o, y = -(y + o), z as
// given (o = KRenderSystem::pixelOffset), the texture coordinate, and the
// material's diffuse colour with alpha 1. The normal is not used here.
class KModelShader {
public:
    virtual ~KModelShader() = default;
    virtual void Shade(KBatchVertex& out, const float position[3], const float texCoord[2], const float normal[3],
                       const KModelMaterial& material);
};
