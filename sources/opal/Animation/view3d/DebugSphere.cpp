/*
 * Builds the debug sphere from a model written as OBJ text in the source. The text goes through
 * the ordinary mesh loader, the loaded positions are scaled in place, and the geometry is then
 * built from them. The caller owns the result.
 */
#include "sources/opal/Animation/view3d/DebugSphere.h"

#include <cstring>

#include "sources/opal/graphics/Mesh3DData.h"

namespace OpalAnimation {

namespace {

// a = 0.525731, b = 0.850651: the twelve corners of a unit icosahedron.
const char* const kSphereObj =
    "mtllib default\n"
    "usemtl white\n"
    "g Object001\n"
    "v 0 -0.525731 0.850651\nv 0.850651 0 0.525731\nv 0.850651 0 -0.525731\nv -0.850651 0 -0.525731\n"
    "v -0.850651 0 0.525731\nv -0.525731 0.850651 0\nv 0.525731 0.850651 0\nv 0.525731 -0.850651 0\n"
    "v -0.525731 -0.850651 0\nv 0 -0.525731 -0.850651\nv 0 0.525731 -0.850651\nv 0 0.525731 0.850651\n"
    "f 2 3 7\nf 2 8 3\nf 4 5 6\nf 5 4 9\nf 7 6 12\nf 6 7 11\nf 10 11 3\nf 11 10 4\nf 8 9 10\nf 9 8 1\n"
    "f 12 1 2\nf 1 12 5\nf 7 3 11\nf 2 7 12\nf 4 6 11\nf 6 5 12\nf 3 8 10\nf 8 2 1\nf 4 10 9\nf 5 9 1\n";

constexpr float kRadius = 8.0f;

}  // namespace

std::unique_ptr<Mesh3DData> MakeDebugSphere()
{
    auto sphere = std::make_unique<Mesh3DData>();
    if (!sphere->LoadFromMemory("sphere.obj", reinterpret_cast<const unsigned char*>(kSphereObj),
                                std::strlen(kSphereObj)))
        return nullptr;
    // Scaled before BuildGeometry so that the geometry has the final size. The corners lie at
    // distance 1, since 0.525731 squared plus 0.850651 squared is 1, and so end up 8 from the
    // centre.
    for (float& coordinate : sphere->GetModel()->positions)
        coordinate *= kRadius;
    sphere->BuildGeometry(nullptr, nullptr, nullptr, 1);
    sphere->SetStatic(false);
    return sphere;
}

}  // namespace OpalAnimation
