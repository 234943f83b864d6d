/*
 * Turns calls on a shader program into commands for the recording renderer and runs those commands
 * on the device program at replay. A setter or load fills a command, recordCall adds the functions
 * and target and queues it, and execute later decodes it by its code; when nothing can be
 * recorded, the call goes to the device at once. What a load leaves behind travels the other way
 * through LoadFacts, which the wrapper shares with each load's payload and which the queries copy
 * when its version has changed.
 */
#include "engine/render/KShaderProgramDeferred.h"

#include <cstring>
#include <mutex>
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

// Holds its own copies of the texts, since the caller's pointers need not last until replay. For a
// load by path, first is the path and second stays empty.
struct LoadPayload : KCommandPayload {
    std::string first;
    std::string second;
    std::shared_ptr<KShaderProgramDeferred::LoadFacts> facts;
};

// recordLoad stores a null text as an empty string, so an empty one becomes null again here before
// the device sees it.
const char* orNone(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// The device entry whose key matches, or none.
KShaderUniformDB::UniformMap::value_type* entryWithKey(KShaderProgram* device, uint32_t key)
{
    // The table is ordered by name, not by key, so finding a key takes a walk through the entries.
    for (auto& entry : device->getUniforms())
        if (entry.second.key == key)
            return &entry;
    return nullptr;
}

}  // namespace

// Written on the main thread after each load of the device program, read by
// the wrapper's thread; the version tells the wrapper its copy is old.
struct KShaderProgramDeferred::LoadFacts {
    std::mutex lock;
    uint32_t version = 0;
    bool loaded = true;
    bool valid = false;
    UniformMap uniforms;

    // On the thread that drives the device.
    void takeFrom(KShaderProgram& device)
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The count starts at 0, like the wrapper's m_factsSeen, so the first call here already
        // makes the wrapper's next query copy the facts.
        ++version;
        loaded = device.isLoaded();
        valid = device.isValid();
        uniforms = device.getUniforms();
    }
};

KShaderProgramDeferred::KShaderProgramDeferred(KDeferredRenderer* renderer, KShaderProgram* device)
    : m_device(device), m_renderer(renderer), m_facts(std::make_shared<LoadFacts>())
{
    // The device program was made on this thread just now.
    if (m_device)
        m_facts->takeFrom(*m_device);
}

KShaderProgramDeferred::~KShaderProgramDeferred()
{
    // Only the pointer is dropped; the device program is not deleted here, because commands
    // recorded earlier may still have it as their target.
    m_device = nullptr;
    m_renderer->retireShaderProgram(this);
}

// Works only from the command and never touches the wrapper in command.owner, which may have been
// destroyed since recording.
bool KShaderProgramDeferred::execute(KRenderCommand& command, bool skipDrawing)
{
    auto* device = static_cast<KShaderProgram*>(command.target);
    if (device == nullptr) {
        command.releasePayload();  // refused; the texts are not kept past the spent command
        return false;
    }
    bool result = true;
    auto* load = static_cast<LoadPayload*>(command.payload);
    const float* f = command.data.f;
    const int32_t* i = command.data.i;
    switch (command.code) {
    case CODE_LOAD_PATH: result = device->loadShaderProgram(orNone(load->first)); break;
    case CODE_LOAD_TEXTS: result = device->loadShaderProgramStr(orNone(load->first), orNone(load->second)); break;
    case CODE_LOAD_BUILT_IN: result = device->loadBuiltInShader(command.args[0]); break;
    case CODE_ACTIVE:
        // When drawing is skipped, activation is left out and still counts as success, while loads
        // and uniform values are carried out as usual.
        if (!skipDrawing)
            device->setActive(command.args[0] != 0);
        break;
    case CODE_INT_UNIFORM:
    case CODE_FLOAT_UNIFORM:
    case CODE_MATRIX_UNIFORM: {
        auto* entry = entryWithKey(device, static_cast<uint32_t>(command.args[0]));
        // A key the device table lacks is passed over quietly: the result stays true and nothing
        // is logged.
        if (entry == nullptr)
            break;
        // The command carries only the key, so the device's own spelling of the name is used for
        // its setter. A value recorded for "Tint" thus reaches an entry made as "pixel.tint", as
        // both have the key of "tint".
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
    // Done after failed loads too, so that the wrapper learns of the failure.
    if (load != nullptr && load->facts)
        load->facts->takeFrom(*device);
    command.releasePayload();
    return result;
}

bool KShaderProgramDeferred::release(KRenderCommand& command, bool)
{
    command.releasePayload();
    return true;
}

// Returns false when the caller has to deal with the device itself: there is no device, calls are
// not being recorded, or the renderer did not take the command.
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
    // The renderer did not take the command, so its payload has to be freed here.
    command.releasePayload();
    return false;
}

// True for a recorded load means only that it was queued; its real outcome shows later through
// isLoaded and isValid. A load run at once returns the device's own answer. Callers check m_device
// first, as the direct path uses it unchecked.
bool KShaderProgramDeferred::recordLoad(int32_t code, const char* first, const char* second, int32_t kind)
{
    if (m_renderer->recordsCalls()) {
        auto* load = new LoadPayload;
        load->first = first ? first : "";
        load->second = second ? second : "";
        load->facts = m_facts;
        KRenderCommand command;
        command.code = code;
        command.args[0] = kind;
        command.payload = load;
        if (recordCall(command))
            return true;
    }
    // Outside recording, on the main thread: the device loads now.
    bool result = false;
    switch (code) {
    case CODE_LOAD_PATH: result = m_device->loadShaderProgram(first); break;
    case CODE_LOAD_TEXTS: result = m_device->loadShaderProgramStr(first, second); break;
    default: result = m_device->loadBuiltInShader(kind); break;
    }
    // Publishing the facts here as well lets the next query see this load without waiting for a
    // replay.
    m_facts->takeFrom(*m_device);
    return result;
}

bool KShaderProgramDeferred::loadShaderProgram(const char* path)
{
    return m_device != nullptr && recordLoad(CODE_LOAD_PATH, path, nullptr, 0);
}

bool KShaderProgramDeferred::loadShaderProgramStr(const char* first, const char* second)
{
    return m_device != nullptr && recordLoad(CODE_LOAD_TEXTS, first, second, 0);
}

bool KShaderProgramDeferred::loadBuiltInShader(int32_t kind)
{
    return m_device != nullptr && recordLoad(CODE_LOAD_BUILT_IN, nullptr, nullptr, kind);
}

// Has no effect while calls are recorded, as there is no command code for it. Otherwise the facts
// are taken again, so the queries show the state after freeing.
void KShaderProgramDeferred::freeShaderProgram()
{
    if (m_device && !m_renderer->recordsCalls()) {
        m_device->freeShaderProgram();
        m_facts->takeFrom(*m_device);
    }
}

void KShaderProgramDeferred::takeLoadFacts()
{
    const std::lock_guard<std::mutex> guard(m_facts->lock);
    // An unchanged version means the wrapper's copy is current, which spares copying the whole
    // table on each query.
    if (m_facts->version == m_factsSeen)
        return;
    m_factsSeen = m_facts->version;
    m_loaded = m_facts->loaded;
    m_valid = m_facts->valid;
    // The base version is named on purpose: the override calls takeLoadFacts, which would lock the
    // mutex already held here.
    KShaderUniformDB::getUniforms() = m_facts->uniforms;
}

void KShaderProgramDeferred::setActive(bool active)
{
    // Kept in the wrapper so that isActive answers at once, even though the device may only follow
    // at replay.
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
    if (!m_device)
        return false;
    takeLoadFacts();
    return m_loaded;
}

bool KShaderProgramDeferred::isValid()
{
    if (!m_device)
        return false;
    takeLoadFacts();
    return m_valid;
}

// A recorded value returns true before its name or type has been checked; those checks wait until
// the device program's setter runs.
bool KShaderProgramDeferred::setFloatUniform(const char* name, float x, float y, float z, float w, int32_t type)
{
    if (!m_device)
        return false;
    KRenderCommand command;
    command.code = CODE_FLOAT_UNIFORM;
    // The cast keeps all 32 bits, and execute casts back to get the same unsigned key.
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
    if (m_device)
        takeLoadFacts();
    return KShaderUniformDB::getUniforms();
}

bool KShaderProgramDeferred::hasUniform(const char* name)
{
    if (!m_device)
        return false;
    takeLoadFacts();
    // Until a valid load is known, each name counts as present, so callers that ask first still
    // record their values.
    return KShaderUniformDB::hasUniform(name) || !m_valid;
}

KShaderUniform& KShaderProgramDeferred::findUniform(const char*)
{
    static KShaderUniform empty;  // made once, thread-safe
    return empty;
}
