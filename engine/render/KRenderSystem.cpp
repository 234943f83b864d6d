/*
 * Holds the device-independent part of a render system: texture-stage commands, the record of
 * stage textures, global constants and the filling of shader uniforms. A state given to setTexture
 * becomes a command for the back end's applyTextureCommand, while bindShaderUniforms matches
 * uniforms by hashed name and hands their values to setMatrixConstant and applyUniform. Texture
 * parameters are read from the stage records, so setStageTexture has to run before the uniforms of
 * a draw are bound.
 */
#include "engine/render/KRenderSystem.h"

#include <cmath>
#include <mutex>

#include "engine/render/KShaderProgram.h"
#include "engine/render/KTexture.h"
#include "engine/render/KVertexCache.h"

float KRenderSystem::pixelOffset = -0.5f;

// The first BOUND_COUNT names are found by their BuiltIn index, so moving or inserting one there
// needs the same change in that enum.
const char* const KRenderSystem::kBuiltInUniformNames[KRenderSystem::kBuiltInUniformCount] = {
    "kMVPMatrix",   "kModelMatrix",  "kModelViewMatrix", "kProjectionMatrix",   "kNormalMatrix", "kWindowParams",
    "kTex0Params",  "kTex1Params",   "kTex2Params",      "kTex3Params",         "dfSmoothing",   "dfShadowOffset",
    "dfShadowBlur", "dfShadowColor", "dfOutlineColor",   "dfOutlineEdgeCenter", "kMatShininess", "kColorMatrix",
    "kGamma",
};

namespace {

// MVP to NORMAL follow the order of the K_CONSTANT_ kinds. The texture parameters take 6 to 9,
// which leaves BOUND_COUNT at 10.
enum BuiltIn {
    MVP = 0,
    MODEL,
    MODELVIEW,
    PROJECTION,
    NORMAL,
    WINDOW_PARAMS,
    TEX0_PARAMS,
    TEX3_PARAMS = TEX0_PARAMS + 3,
    BOUND_COUNT
};

// A copy of a uniform record carrying a global constant converted to the
// uniform's own type; matrices and other types keep their value.
KShaderUniform convertConstant(const KShaderUniform& uniform, const std::array<float, 4>& constant)
{
    KShaderUniform copy = uniform;
    const int32_t type = uniform.type;
    if (type >= K_UNIFORM_FLOAT && type <= K_UNIFORM_VEC4F) {
        // The type's distance from K_UNIFORM_FLOAT is the last component index: a type two above
        // it takes constant[0] to constant[2].
        for (int c = 0; c <= type - K_UNIFORM_FLOAT; ++c)
            copy.value.f[c] = constant[c];
    } else if (type >= K_UNIFORM_INTEGER && type <= K_UNIFORM_VEC4I) {
        // Rounds toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        for (int c = 0; c <= type - K_UNIFORM_INTEGER; ++c)
            copy.value.i[c] = static_cast<int32_t>(std::trunc(constant[c]));
    } else if (type >= K_UNIFORM_BOOLEAN && type <= K_UNIFORM_VEC4B) {
        for (int c = 0; c <= type - K_UNIFORM_BOOLEAN; ++c)
            copy.value.i[c] = constant[c] != 0.0f ? 1 : 0;
    }
    return copy;
}

}  // namespace

const uint32_t* KRenderSystem::builtInUniformKeys()
{
    static uint32_t keys[BOUND_COUNT];
    static std::once_flag once;
    // A thread arriving during the first computation waits here, so it cannot read a half-filled
    // table.
    std::call_once(once, [] {
        for (int i = 0; i < BOUND_COUNT; ++i)
            keys[i] = KShaderUniformDB::hashName(kBuiltInUniformNames[i]);
    });
    return keys;
}

KRenderSystem::KRenderSystem() = default;

KRenderSystem::~KRenderSystem() = default;

bool KRenderSystem::isCapable(uint32_t bits) const
{
    // One matching bit is enough; a mask of several bits does not require them all.
    return (m_fields.capabilities & bits) != 0;
}

void KRenderSystem::getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                               int32_t* textureHeight) const
{
    *textureWidth = width;
    *textureHeight = height;
}

bool KRenderSystem::flushDynamicGeometry()
{
    if (!KVertexCache::hasAllocator())
        return false;
    KVertexCache::nextFrame();
    return true;
}

bool KRenderSystem::drawGeometry(const KGeometry&)
{
    return false;
}

void KRenderSystem::drawGeometryList(const KGeometry*, int32_t) {}

void KRenderSystem::setTexture(KGraphicState* state, int32_t stage)
{
    KTextureStageCommand command;
    command.stage = stage;
    if (state) {
        command.kind = KTextureStageCommand::KIND_APPLY;
        // Selects the texture on the caller's state before copying, so the command carries the
        // piece to bind.
        command.state.copyFrom(*state);
    } else {
        command.kind = KTextureStageCommand::KIND_UNBIND;
    }
    applyTextureCommand(command);
}

void KRenderSystem::setTextureStage(int32_t stage)
{
    setTexture(nullptr, stage);
}

void KRenderSystem::setGlobalShaderConstant(const char* name, float x, float y, float z, float w)
{
    setGlobalShaderConstantKey(KShaderUniformDB::hashName(name), x, y, z, w);
}

void KRenderSystem::setGlobalShaderConstantKey(uint32_t key, float x, float y, float z, float w)
{
    // A repeated key replaces the earlier value, which reaches a shader only when
    // bindShaderUniforms next runs.
    m_globalConstants[key] = {x, y, z, w};
}

void KRenderSystem::setShaderConstant4f(int32_t, float, float, float, float) {}
void KRenderSystem::setMatrixConstant(int32_t, int32_t) {}
void KRenderSystem::applyUniform(const KShaderUniform&) {}

void KRenderSystem::setStageTexture(int32_t stage, KTexture* texture)
{
    if (stage < 0)
        return;
    m_fields.stageTextures[stage > 3 ? 3 : stage] = texture;
}

bool KRenderSystem::isStageTexture(int32_t stage, const KTexture* texture) const
{
    if (stage < 0)
        return false;
    return m_fields.stageTextures[stage > 3 ? 3 : stage] == texture;
}

void KRenderSystem::getTextureParams(int32_t stage, float* params)
{
    // Unlike setStageTexture, a stage above 3 is not folded onto stage 3 here but gets the
    // defaults.
    KTexture* texture = (stage >= 0 && stage < 4) ? m_fields.stageTextures[stage] : nullptr;
    if (texture == nullptr) {
        params[0] = 1.0f;
        params[1] = 1.0f;
        params[2] = 0.0f;
        params[3] = 0.0f;
        return;
    }
    float u = 1.0f, v = 1.0f;
    texture->getUVScale(&u, &v);
    params[0] = u;
    params[1] = v;
    // The step of one texel in texture coordinates: u = 0.5 on a width of 256 gives 0.001953125.
    params[2] = u / texture->getWidth();
    params[3] = v / texture->getHeight();
}

void KRenderSystem::bindShaderUniforms(KShaderProgram* program)
{
    const uint32_t* keys = builtInUniformKeys();
    // Comes before the loop so that matrices derived from others are current when
    // setMatrixConstant sends them.
    updateMatrices();
    for (auto& [name, uniform] : program->getUniforms()) {
        if (uniform.location == -1)
            continue;
        int builtIn = -1;
        for (int i = 0; i < BOUND_COUNT; ++i) {
            if (uniform.key == keys[i]) {
                builtIn = i;
                break;
            }
        }
        if (builtIn >= MVP && builtIn <= NORMAL) {
            // The difference is already the K_CONSTANT_ kind: PROJECTION gives 3, which is
            // K_CONSTANT_PROJECTION.
            setMatrixConstant(uniform.location, builtIn - MVP);
        } else if (builtIn == WINDOW_PARAMS || (builtIn >= TEX0_PARAMS && builtIn <= TEX3_PARAMS)) {
            // Filled in a copy, so the program's stored value stays as it was.
            KShaderUniform copy = uniform;
            float vector[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (builtIn == WINDOW_PARAMS)
                getScreenSize(vector);
            else
                getTextureParams(builtIn - TEX0_PARAMS, vector);
            for (int c = 0; c < 4; ++c)
                copy.value.f[c] = vector[c];
            applyUniform(copy);
        } else {
            // The program's own value goes first, then a global constant with the same key
            // overrides it. Keys of the first ten built-in names never get here, so a global
            // constant under such a name has no effect.
            applyUniform(uniform);
            auto constant = m_globalConstants.find(uniform.key);
            if (constant != m_globalConstants.end())
                applyUniform(convertConstant(uniform, constant->second));
        }
    }
}
