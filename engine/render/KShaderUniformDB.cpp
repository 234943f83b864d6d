/*
 * Keeps a program's uniform values by name and checks their kind before storing them. findUniform
 * makes an entry and gives it its key, while the setters go through lookup, which never inserts,
 * so a name must be entered before it can take a value. A successful setter stores the value and
 * marks the entry as set; nothing here sends it to a device.
 */
#include "engine/render/KShaderUniformDB.h"

#include <cstring>

#include "engine/system/KLog.h"

namespace {

// The result is a print format with one %s for the uniform's name. The type is the one the caller
// passed, not the one the entry declares.
const char* floatMissing(int32_t type)
{
    switch (type) {
    case 0: return "KShaderUniformDB::setUniformFloat: Float not found: %s";
    case 1: return "KShaderUniformDB::setUniformVec2f: Vec2F not found: %s";
    case 2: return "KShaderUniformDB::setUniformVec3f: Vec3F not found: %s";
    case 3: return "KShaderUniformDB::setUniformVec4f: Vec4F not found: %s";
    default: return "KShaderUniformDB::setUniformVec4f: %s wrong type.";
    }
}

const char* floatMistyped(int32_t type)
{
    switch (type) {
    case 0: return "KShaderUniformDB::setUniformFloat: %s not typed to Float.";
    case 1: return "KShaderUniformDB::setUniformVec2f: %s not typed to Vec2F.";
    case 2: return "KShaderUniformDB::setUniformVec3f: %s not typed to Vec3F.";
    case 3: return "KShaderUniformDB::setUniformVec4f: %s not typed to Vec4F.";
    default: return "KShaderUniformDB::setUniformVec4f: %s wrong type.";
    }
}

const char* intMissing(int32_t type)
{
    switch (type) {
    case 4: return "KShaderUniformDB::setUniformFloat: Integer not found: %s";
    case 5: return "KShaderUniformDB::setUniformVec2f: Vec2I not found: %s";
    case 6: return "KShaderUniformDB::setUniformVec3f: Vec3I not found: %s";
    case 7: return "KShaderUniformDB::setUniformVec4f: Vec4I not found: %s";
    case 8: return "KShaderUniformDB::setUniformBool: Boolean not found: %s";
    case 9: return "KShaderUniformDB::setUniformVec2B: Vec2B not found: %s";
    case 10: return "KShaderUniformDB::setUniformVec3B: Vec3B not found: %s";
    case 11: return "KShaderUniformDB::setUniformVec4B: Vec4B not found: %s";
    default: return "KShaderUniformDB::KShaderUniformDB: %s wrong type.";
    }
}

const char* intMistyped(int32_t type)
{
    switch (type) {
    case 4: return "KShaderUniformDB::setUniformFloat: %s not typed to Integer";
    case 5: return "KShaderUniformDB::setUniformVec2f:%s not typed to  Vec2I.";
    case 6: return "KShaderUniformDB::setUniformVec3f: %s not typed to Vec3I.";
    case 7: return "KShaderUniformDB::setUniformVec4f: %s not typed to Vec4I.";
    case 8: return "KShaderUniformDB::setUniformBool: %s not typed to Boolean.";
    case 9: return "KShaderUniformDB::setUniformVec2B: %s not typed to Vec2B.";
    case 10: return "KShaderUniformDB::setUniformVec3B: %s not typed to Vec3B.";
    case 11: return "KShaderUniformDB::setUniformVec4B: %s not typed to Vec4B.";
    default: return "KShaderUniformDB::KShaderUniformDB: %s wrong type.";
    }
}

bool isFloatType(int32_t type)
{
    // Relies on the enum's order: the float kinds are 0 to 3 without a gap, so matrix (12),
    // unknown (13) and sampler (14) are refused.
    return type >= K_UNIFORM_FLOAT && type <= K_UNIFORM_VEC4F;
}
bool isIntType(int32_t type)
{
    // Booleans count as integers here, since the range runs from 4 to 11.
    return type >= K_UNIFORM_INTEGER && type <= K_UNIFORM_VEC4B;
}

}  // namespace

uint32_t KShaderUniformDB::hashName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Lower-casing first gives "Tint" and "tint" the same key. Prefixes are not cut here but in
    // findUniform.
    return KString(name).toLower().hash();
}

// Matches the exact spelling, including case and any prefix, unlike the keys. A null name is
// looked up as the empty name.
KShaderUniform* KShaderUniformDB::lookup(const char* name)
{
    auto it = m_uniforms.find(name ? name : "");
    return it == m_uniforms.end() ? nullptr : &it->second;
}

KShaderUniform& KShaderUniformDB::findUniform(const char* name)
{
    if (name == nullptr)
        name = "";
    // Inserts a default entry when the name is new. References into a std::map stay valid while
    // further names are added.
    KShaderUniform& entry = m_uniforms[KString(name)];
    // A key of 0 marks an entry that has none yet, so the key is normally worked out just once.
    if (entry.key == 0) {
        const size_t length = std::strlen(name);
        // "pixel.tint" gets the key of "tint". A bare "pixel." is 6 characters long, not more, so
        // it is hashed whole.
        if (std::strncmp(name, "pixel.", 6) == 0 && length > 6)
            entry.key = hashName(name + 6);
        else if (std::strncmp(name, "vertex.", 7) == 0 && length > 7)
            entry.key = hashName(name + 7);
        else
            entry.key = hashName(name);
    }
    return entry;
}

bool KShaderUniformDB::setFloatUniform(const char* name, float x, float y, float z, float w, int32_t type)
{
    KShaderUniform* entry = lookup(name);
    if (entry == nullptr) {
        KLog::print(floatMissing(type), name ? name : "");
        return false;
    }
    // The first value decides an unknown type. After that only the kind is checked: a VEC4F entry
    // accepts a call with type 0, stores x, 0, 0, 0 from setUniformFloat, and stays VEC4F.
    if (entry->type == K_UNIFORM_UNKNOWN)
        entry->type = type;
    else if (!isFloatType(entry->type)) {
        KLog::print(floatMistyped(type), name);
        return false;
    }
    entry->set = true;
    entry->value.f[0] = x;
    entry->value.f[1] = y;
    entry->value.f[2] = z;
    entry->value.f[3] = w;
    return true;
}

bool KShaderUniformDB::setIntUniform(const char* name, int32_t i, int32_t j, int32_t k, int32_t l, int32_t type)
{
    KShaderUniform* entry = lookup(name);
    if (entry == nullptr) {
        KLog::print(intMissing(type), name ? name : "");
        return false;
    }
    // Works as for floats: an entry of type INTEGER also takes a boolean value and keeps its type,
    // whereas a float, matrix or sampler entry refuses it.
    if (entry->type == K_UNIFORM_UNKNOWN)
        entry->type = type;
    else if (!isIntType(entry->type)) {
        KLog::print(intMistyped(type), name);
        return false;
    }
    entry->set = true;
    entry->value.i[0] = i;
    entry->value.i[1] = j;
    entry->value.i[2] = k;
    entry->value.i[3] = l;
    return true;
}

bool KShaderUniformDB::setUniformMatrix(const char* name, const Opal::Matrix4& matrix)
{
    KShaderUniform* entry = lookup(name);
    if (entry == nullptr) {
        KLog::print("KShaderUniformDB::setUniformMatrix: Matrix not found: %s", name ? name : "");
        return false;
    }
    // A matrix has no related kinds, so only a matrix entry or one of unknown type passes.
    if (entry->type != K_UNIFORM_MATRIX && entry->type != K_UNIFORM_UNKNOWN) {
        KLog::print("KShaderUniformDB::setUniformMatrix: %s not typed to Matrix.", name);
        return false;
    }
    entry->type = K_UNIFORM_MATRIX;
    entry->set = true;
    std::memcpy(entry->value.f, matrix.m, sizeof(matrix.m));
    return true;
}

KShaderUniformDB::UniformMap& KShaderUniformDB::getUniforms()
{
    // This is the table itself, not a copy, so changes made through it last.
    return m_uniforms;
}

bool KShaderUniformDB::hasUniform(const char* name)
{
    return lookup(name) != nullptr;
}
