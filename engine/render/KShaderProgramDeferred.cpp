#include "engine/render/KShaderProgramDeferred.h"

#include <cstring>
#include <string>

#include "engine/render/KDeferredRenderer.h"

namespace {

enum ShaderCode : int32_t {
    CODE_LOAD_PATH = 0,
    CODE_LOAD_TEXTS = 1,
    CODE_LOAD_BUILT_IN = 2,
    CODE_ACTIVE = 3,
    CODE_INT_UNIFORM = 4,
    CODE_FLOAT_UNIFORM = 5,
    CODE_MATRIX_UNIFORM = 6,
};

struct TextPayload : KCommandPayload {
    std::string first;
    std::string second;
};

const char* orNone(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// The device entry whose key matches, or none.
KShaderUniformDB::UniformMap::value_type* entryWithKey(KShaderProgram* device, uint32_t key)
{
    for (auto& entry : device->getUniforms())
        if (entry.second.key == key)
            return &entry;
    return nullptr;
}

}  // namespace

KShaderProgramDeferred::KShaderProgramDeferred(KDeferredRenderer* renderer, KShaderProgram* device)
    : m_device(device), m_renderer(renderer)
{}

KShaderProgramDeferred::~KShaderProgramDeferred()
{
    m_device = nullptr;
    m_renderer->retireShaderProgram(this);
}

bool KShaderProgramDeferred::execute(KRenderCommand& command, bool skipDrawing)
{
    auto* device = static_cast<KShaderProgram*>(command.target);
    if (device == nullptr) {
        command.releasePayload();  // refused; the texts are not kept past the spent command
        return false;
    }
    bool result = true;
    auto* texts = static_cast<TextPayload*>(command.payload);
    const float* f = command.data.f;
    const int32_t* i = command.data.i;
    switch (command.code) {
    case CODE_LOAD_PATH: result = device->loadShaderProgram(orNone(texts->first)); break;
    case CODE_LOAD_TEXTS: result = device->loadShaderProgramStr(orNone(texts->first), orNone(texts->second)); break;
    case CODE_LOAD_BUILT_IN: result = device->loadBuiltInShader(command.args[0]); break;
    case CODE_ACTIVE:
        if (!skipDrawing)
            device->setActive(command.args[0] != 0);
        break;
    case CODE_INT_UNIFORM:
    case CODE_FLOAT_UNIFORM:
    case CODE_MATRIX_UNIFORM: {
        auto* entry = entryWithKey(device, static_cast<uint32_t>(command.args[0]));
        if (entry == nullptr)
            break;
        const char* name = entry->first.c_str();
        if (command.code == CODE_INT_UNIFORM) {
            result = device->setIntUniform(name, i[0], i[1], i[2], i[3], command.args[1]);
        } else if (command.code == CODE_FLOAT_UNIFORM) {
            result = device->setFloatUniform(name, f[0], f[1], f[2], f[3], command.args[1]);
        } else {
            Opal::Matrix4 matrix;
            std::memcpy(matrix.m, f, sizeof(matrix.m));
            result = device->setUniformMatrix(name, matrix);
        }
        break;
    }
    default: result = false; break;
    }
    command.releasePayload();
    return result;
}

bool KShaderProgramDeferred::release(KRenderCommand& command, bool)
{
    command.releasePayload();
    return true;
}

bool KShaderProgramDeferred::recordCall(KRenderCommand& command)
{
    if (!m_device || !m_renderer->recordsCalls())
        return false;
    command.execute = execute;
    command.release = release;
    command.target = m_device;
    command.owner = this;
    if (m_renderer->newCommand(command))
        return true;
    command.releasePayload();
    return false;
}

bool KShaderProgramDeferred::loadShaderProgram(const char* path)
{
    if (!m_device)
        return false;
    if (m_renderer->recordsCalls()) {
        auto* texts = new TextPayload;
        texts->first = path ? path : "";
        KRenderCommand command;
        command.code = CODE_LOAD_PATH;
        command.payload = texts;
        if (recordCall(command))
            return true;
    }
    return m_device->loadShaderProgram(path);
}

bool KShaderProgramDeferred::loadShaderProgramStr(const char* first, const char* second)
{
    if (!m_device)
        return false;
    if (m_renderer->recordsCalls()) {
        auto* texts = new TextPayload;
        texts->first = first ? first : "";
        texts->second = second ? second : "";
        KRenderCommand command;
        command.code = CODE_LOAD_TEXTS;
        command.payload = texts;
        if (recordCall(command))
            return true;
    }
    return m_device->loadShaderProgramStr(first, second);
}

bool KShaderProgramDeferred::loadBuiltInShader(int32_t kind)
{
    if (!m_device)
        return false;
    KRenderCommand command;
    command.code = CODE_LOAD_BUILT_IN;
    command.args[0] = kind;
    if (recordCall(command))
        return true;
    return m_device->loadBuiltInShader(kind);
}

void KShaderProgramDeferred::freeShaderProgram()
{
    if (m_device && !m_renderer->recordsCalls())
        m_device->freeShaderProgram();
}

void KShaderProgramDeferred::setActive(bool active)
{
    m_active = active;
    if (!m_device)
        return;
    KRenderCommand command;
    command.code = CODE_ACTIVE;
    command.args[0] = active;
    if (!recordCall(command))
        m_device->setActive(active);
}

bool KShaderProgramDeferred::isLoaded()
{
    return m_device ? m_device->isLoaded() : false;
}

bool KShaderProgramDeferred::isValid()
{
    return m_device ? m_device->isValid() : false;
}

bool KShaderProgramDeferred::setFloatUniform(const char* name, float x, float y, float z, float w, int32_t type)
{
    if (!m_device)
        return false;
    KRenderCommand command;
    command.code = CODE_FLOAT_UNIFORM;
    command.args[0] = static_cast<int32_t>(hashName(name));
    command.args[1] = type;
    command.data.f[0] = x;
    command.data.f[1] = y;
    command.data.f[2] = z;
    command.data.f[3] = w;
    if (recordCall(command))
        return true;
    return m_device->setFloatUniform(name, x, y, z, w, type);
}

bool KShaderProgramDeferred::setIntUniform(const char* name, int32_t i, int32_t j, int32_t k, int32_t l, int32_t type)
{
    if (!m_device)
        return false;
    KRenderCommand command;
    command.code = CODE_INT_UNIFORM;
    command.args[0] = static_cast<int32_t>(hashName(name));
    command.args[1] = type;
    command.data.i[0] = i;
    command.data.i[1] = j;
    command.data.i[2] = k;
    command.data.i[3] = l;
    if (recordCall(command))
        return true;
    return m_device->setIntUniform(name, i, j, k, l, type);
}

bool KShaderProgramDeferred::setUniformMatrix(const char* name, const Opal::Matrix4& matrix)
{
    if (!m_device)
        return false;
    KRenderCommand command;
    command.code = CODE_MATRIX_UNIFORM;
    command.args[0] = static_cast<int32_t>(hashName(name));
    std::memcpy(command.data.f, matrix.m, sizeof(matrix.m));
    if (recordCall(command))
        return true;
    return m_device->setUniformMatrix(name, matrix);
}

KShaderUniformDB::UniformMap& KShaderProgramDeferred::getUniforms()
{
    return m_device ? m_device->getUniforms() : KShaderUniformDB::getUniforms();
}

bool KShaderProgramDeferred::hasUniform(const char* name)
{
    if (!m_device)
        return false;
    if (m_device->hasUniform(name))
        return true;
    return !m_device->isValid();
}

KShaderUniform& KShaderProgramDeferred::findUniform(const char*)
{
    static KShaderUniform empty;  // made once, thread-safe
    return empty;
}
