/*
 * Computes the built-in uniform values and writes them into a shader program. SetShaderBuiltIns
 * walks the program's uniforms, compares each key with the table from ShaderBuiltInKeys, and
 * passes the matching index to ShaderBuiltInValue for its four floats. That index doubles as a
 * ShaderBuiltIn value, so table and enum must keep the same order.
 */
#include "sources/opal/Animation/render/ShaderBuiltIns.h"

#include <cmath>

#include "engine/math/FastMath.h"
#include "engine/render/KShaderProgram.h"
#include "sources/opal/shell/LayoutServices.h"

namespace OpalAnimation {

namespace {

std::array<float, 4> ScreenParams()
{
    Opal::LayoutServices* layout = Opal::GetLayoutServices();
    const float w = layout != nullptr ? static_cast<float>(layout->GetGameWidth()) : 0.0f;
    const float h = layout != nullptr ? static_cast<float>(layout->GetGameHeight()) : 0.0f;
    // Without layout services both sizes are 0, and the tests keep the divisions from running on
    // zero. A width of 800 gives 1.00125 as the third value.
    return {w, h, w > 0.0f ? 1.0f + 1.0f / w : 0.0f, h > 0.0f ? 1.0f + 1.0f / h : 0.0f};
}

}  // namespace

const std::array<uint32_t, kShaderBuiltInCount>& ShaderBuiltInKeys()
{
    static const std::array<uint32_t, kShaderBuiltInCount> keys = {
        KShaderUniformDB::hashName("sTime"), KShaderUniformDB::hashName("sSinTime"),
        KShaderUniformDB::hashName("sCosTime"), KShaderUniformDB::hashName("sDeltaTime"),
        KShaderUniformDB::hashName("sScreenParams")};
    return keys;
}

std::array<float, 4> ShaderBuiltInValue(int which, float t, float d)
{
    switch (which) {
    // For t = 2.75 this gives 2.75, 0.1375, 5.5 and 0.75.
    case kShaderTime: return {t, t / 20.0f, t * 2.0f, std::fmod(t, 1.0f)};
    case kShaderSinTime:
        return {FastSinPrecise(t), FastSinPrecise(t / 2.0f), FastSinPrecise(t / 4.0f), FastSinPrecise(t / 8.0f)};
    case kShaderCosTime:
        return {FastCosPrecise(t), FastCosPrecise(t / 2.0f), FastCosPrecise(t / 4.0f), FastCosPrecise(t / 8.0f)};
    case kShaderDeltaTime:
        // No step (the first frame, a disabled object) gives 0, not an
        // infinity a shader would multiply with.
        return {d, d > 0.0f ? 1.0f / d : 0.0f, 0.0f, 0.0f};
    default: return ScreenParams();
    }
}

void SetShaderBuiltIns(KShaderProgram& program, float t, float d, bool withDelta)
{
    const std::array<uint32_t, kShaderBuiltInCount>& keys = ShaderBuiltInKeys();
    for (auto& [uniformName, uniform] : program.getUniforms()) {
        for (int which = 0; which < kShaderBuiltInCount; ++which) {
            // Without withDelta, a declared sDeltaTime is passed over and not written as zero.
            if (uniform.key != keys[static_cast<std::size_t>(which)] || (which == kShaderDeltaTime && !withDelta))
                continue;
            const std::array<float, 4> v = ShaderBuiltInValue(which, t, d);
            (void)program.setFloatUniform(uniformName.c_str(), v[0], v[1], v[2], v[3], K_UNIFORM_VEC4F);
            break;
        }
    }
}

}  // namespace OpalAnimation
