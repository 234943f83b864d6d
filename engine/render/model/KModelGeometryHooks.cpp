/*
 * Supplies the default sorting, culling and vertex steps, which keep no state between calls; a
 * vertex depends on the arguments and KRenderSystem::pixelOffset.
 */
#include "engine/render/model/KModelGeometryHooks.h"

#include "engine/render/KRenderSystem.h"

bool KMaterialSorter::Less(const KModelMaterial& a, const KModelMaterial& b) const
{
    // When the flags differ, a comes first exactly when its own is clear.
    if (a.alphaMap != b.alphaMap)
        return !a.alphaMap;
    return a.diffuseTexture < b.diffuseTexture;
}

bool KMaterialSorter::Equivalent(const KModelMaterial& a, const KModelMaterial& b) const
{
    return a.alphaMap == b.alphaMap && a.diffuseTexture == b.diffuseTexture;
}

bool KModelGroupCuller::Cull(const KModelGroup&) const
{
    return false;
}

void KModelShader::Shade(KBatchVertex& out, const float position[3], const float texCoord[2], const float*,
                         const KModelMaterial& material)
{
    const float o = KRenderSystem::pixelOffset;
    out.x = position[0] + o;
    // The offset is added before negating: y = 10 with o = 0.5 gives -10.5.
    out.y = -(position[1] + o);
    out.z = position[2];
    out.u = texCoord[0];
    out.v = texCoord[1];
    out.r = material.diffuse[0];
    out.g = material.diffuse[1];
    out.b = material.diffuse[2];
    out.a = 1.0f;
}
