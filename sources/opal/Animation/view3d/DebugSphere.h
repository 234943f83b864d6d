#pragma once

// The small sphere a light container draws at each point light in debug
// mode: a unit icosahedron scaled to a radius of 8, drawn from its vertex
// arrays (no static geometry).

#include <memory>

namespace OpalAnimation {

class Mesh3DData;

// None (after the loader's log line) when the built-in model does not load.
std::unique_ptr<Mesh3DData> MakeDebugSphere();

}  // namespace OpalAnimation
