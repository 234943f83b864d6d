#pragma once

// The built-in uniforms that shader-driven objects refresh before a draw
// when their program declares them (four floats each, t = the object's
// shader time, d = its last time step):
//   sTime (t, t/20, 2t, t mod 1)      sSinTime (sin t, sin t/2, sin t/4, sin t/8)
//   sDeltaTime (d, 1/d or 0, 0, 0)    sCosTime (cos t, cos t/2, cos t/4, cos t/8)
//   sScreenParams (W, H, 1 + 1/W, 1 + 1/H), W x H the game size
// Sines and cosines use the refined parabola of engine/math/FastMath.h.
// Programs match them by the name keys of KShaderUniformDB::hashName.

#include <array>
#include <cstdint>

class KShaderProgram;

namespace OpalAnimation {

enum ShaderBuiltIn {
    kShaderTime,
    kShaderSinTime,
    kShaderCosTime,
    kShaderDeltaTime,
    kShaderScreenParams,
    kShaderBuiltInCount
};

// The name keys, in the order of ShaderBuiltIn.
const std::array<uint32_t, kShaderBuiltInCount>& ShaderBuiltInKeys();
std::array<float, 4> ShaderBuiltInValue(int which, float t, float d);
// Sets every built-in the program declares, leaving out sDeltaTime unless
// `withDelta`.
void SetShaderBuiltIns(KShaderProgram& program, float t, float d, bool withDelta);

}  // namespace OpalAnimation
