#pragma once

// A shader program's table of uniforms by name, with typed setters that check
// the declared type, and the 32-bit name keys shared with the render system's
// built-in uniforms and global shader constants.

#include <cstdint>
#include <functional>
#include <map>

#include "engine/math/Matrix4.h"
#include "engine/system/KString.h"

enum KShaderUniformType : int32_t {
    K_UNIFORM_FLOAT = 0,
    K_UNIFORM_VEC2F = 1,
    K_UNIFORM_VEC3F = 2,
    K_UNIFORM_VEC4F = 3,
    K_UNIFORM_INTEGER = 4,
    K_UNIFORM_VEC2I = 5,
    K_UNIFORM_VEC3I = 6,
    K_UNIFORM_VEC4I = 7,
    K_UNIFORM_BOOLEAN = 8,
    K_UNIFORM_VEC2B = 9,
    K_UNIFORM_VEC3B = 10,
    K_UNIFORM_VEC4B = 11,
    K_UNIFORM_MATRIX = 12,
    K_UNIFORM_UNKNOWN = 13,
    K_UNIFORM_SAMPLER = 14,
};

enum : int32_t {
    K_UNIFORM_STAGE_NONE = 0,
    K_UNIFORM_STAGE_VERTEX = 1,
    K_UNIFORM_STAGE_PIXEL = 2,
};

struct KShaderUniform {
    int32_t type = K_UNIFORM_UNKNOWN;
    int32_t stage = K_UNIFORM_STAGE_NONE;
    int32_t location = -1;  // -1: the device has no such uniform
    bool set = false;
    uint32_t key = 0;
    // Up to four floats or 32-bit integers in the first 16 bytes, or a whole
    // matrix (16 floats).
    union Value {
        float f[16];
        int32_t i[16];
    } value = {};
};

class KShaderUniformDB {
public:
    using UniformMap = std::map<KString, KShaderUniform, std::less<>>;

    KShaderUniformDB() = default;
    KShaderUniformDB(const KShaderUniformDB&) = delete;
    KShaderUniformDB& operator=(const KShaderUniformDB&) = delete;
    virtual ~KShaderUniformDB() = default;

    // Setters never insert: a name the table lacks, or a value of the wrong
    // kind, is refused with a log line. type: 0..3 for floats, 4..11 for ints.
    virtual bool setFloatUniform(const char* name, float x, float y, float z, float w, int32_t type);
    virtual bool setIntUniform(const char* name, int32_t i, int32_t j, int32_t k, int32_t l, int32_t type);
    virtual bool setUniformMatrix(const char* name, const Opal::Matrix4& matrix);
    virtual UniformMap& getUniforms();
    virtual bool hasUniform(const char* name);
    // The entry of that name, made when absent (used by the back ends while
    // they load a program).
    virtual KShaderUniform& findUniform(const char* name);

    // Key of a name: the string hash of its lower-case form; a "pixel." or
    // "vertex." prefix followed by more text is left out.
    static uint32_t hashName(const char* name);

    bool setUniformFloat(const char* name, float x) { return setFloatUniform(name, x, 0, 0, 0, K_UNIFORM_FLOAT); }
    bool setUniformVec2f(const char* name, float x, float y)
    {
        return setFloatUniform(name, x, y, 0, 0, K_UNIFORM_VEC2F);
    }
    bool setUniformVec3f(const char* name, float x, float y, float z)
    {
        return setFloatUniform(name, x, y, z, 0, K_UNIFORM_VEC3F);
    }
    bool setUniformVec4f(const char* name, float x, float y, float z, float w)
    {
        return setFloatUniform(name, x, y, z, w, K_UNIFORM_VEC4F);
    }
    bool setUniformInt(const char* name, int32_t i) { return setIntUniform(name, i, 0, 0, 0, K_UNIFORM_INTEGER); }
    bool setUniformVec2i(const char* name, int32_t i, int32_t j)
    {
        return setIntUniform(name, i, j, 0, 0, K_UNIFORM_VEC2I);
    }
    bool setUniformVec3i(const char* name, int32_t i, int32_t j, int32_t k)
    {
        return setIntUniform(name, i, j, k, 0, K_UNIFORM_VEC3I);
    }
    bool setUniformVec4i(const char* name, int32_t i, int32_t j, int32_t k, int32_t l)
    {
        return setIntUniform(name, i, j, k, l, K_UNIFORM_VEC4I);
    }
    bool setUniformBool(const char* name, int32_t b) { return setIntUniform(name, b != 0, 0, 0, 0, K_UNIFORM_BOOLEAN); }
    bool setUniformVec2B(const char* name, int32_t a, int32_t b)
    {
        return setIntUniform(name, a != 0, b != 0, 0, 0, K_UNIFORM_VEC2B);
    }
    bool setUniformVec3B(const char* name, int32_t a, int32_t b, int32_t c)
    {
        return setIntUniform(name, a != 0, b != 0, c != 0, 0, K_UNIFORM_VEC3B);
    }
    bool setUniformVec4B(const char* name, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        return setIntUniform(name, a != 0, b != 0, c != 0, d != 0, K_UNIFORM_VEC4B);
    }

protected:
    // The entry of exactly that name, or none.
    KShaderUniform* lookup(const char* name);
    void clearUniforms() { m_uniforms.clear(); }

private:
    UniformMap m_uniforms;
};
