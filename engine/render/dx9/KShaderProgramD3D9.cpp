/*
 * Turns compiled shader bytecode, read from files, hex text or built-in tables, into a Direct3D 9
 * vertex and pixel shader plus a table of uniform registers. The bytecode stays in memory after
 * the shaders are made, so releaseAll can drop the device objects and recreateAll can build them
 * again without the files. Both walk one list that programs join in the constructor and leave in
 * the destructor. Activating a program pushes it on the render system's stack, and the render
 * system binds it when it draws.
 */
#include "engine/render/dx9/KShaderProgramD3D9.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "engine/crypto/KEncoding.h"
#include "engine/files/KResource.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/system/KLog.h"

using namespace d3d9;

namespace {

// Being local to a function, the list is constructed on first use, so a program created during
// static initialisation still finds it ready.
KList<KShaderProgramD3D9>& programList()
{
    static KList<KShaderProgramD3D9> list;
    return list;
}

bool g_shadersReported = false;

bool isFile(const KString& path)
{
    KResourceStat info;
    return KResource::stat(path.c_str(), &info) && !info.isDirectory;
}

bool readWhole(const KString& path, std::vector<uint8_t>* out)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!KResource::loadFile(path.c_str(), &data, &size))
        return false;
    // The loader hands over an array the caller must free; the owner frees it even if the copy
    // below throws.
    std::unique_ptr<unsigned char[]> owned(data);
    out->assign(data, data + size);
    return true;
}

// The position in the table is returned as the type, so the words must stay in the order of the
// K_UNIFORM values; "float3" gives 2. Matrices and samplers are recognised by prefix alone, so
// "mat4" and "matrix" are the same type.
int32_t typeOfWord(const KString& word)
{
    static const char* const numbered[] = {"float", "float2", "float3", "float4", "int",   "int2",
                                           "int3",  "int4",   "bool",   "bool2",  "bool3", "bool4"};
    if (std::string_view(word).substr(0, 3) == "mat")
        return K_UNIFORM_MATRIX;
    if (std::string_view(word).substr(0, 7) == "sampler")
        return K_UNIFORM_SAMPLER;
    for (int32_t i = 0; i < 12; ++i)
        if (word == numbered[i])
            return i;
    return K_UNIFORM_UNKNOWN;
}

}  // namespace

KShaderProgramD3D9::KShaderProgramD3D9(KRenderSystemDX9* renderSystem) : m_renderSystem(renderSystem)
{
    programList().append(this);
}

// Uses the render system to leave its program stack, so the render system must outlive its
// programs.
KShaderProgramD3D9::~KShaderProgramD3D9()
{
    KShaderProgramD3D9::freeShaderProgram();
    m_renderSystem->forgetProgram(this);
    programList().remove(this);
}

// Drops only the device objects. The bytecode is kept for recreateAll, whereas freeShaderProgram
// discards both.
void KShaderProgramD3D9::releaseShaders()
{
    releaseObject(m_pixelShader);
    releaseObject(m_vertexShader);
}

void KShaderProgramD3D9::freeShaderProgram()
{
    releaseShaders();
    m_pixelBytecode.clear();
    m_vertexBytecode.clear();
}

// Builds one stage from the stored bytecode. The old shader is released first because the device
// overwrites the pointer. With no device, r keeps its initial error and the call fails like a
// rejected shader.
bool KShaderProgramD3D9::createStage(bool vertex, bool logFailure)
{
    Device* device = m_renderSystem->device();
    const std::vector<uint8_t>& code = vertex ? m_vertexBytecode : m_pixelBytecode;
    Result r = result(RESULT_INVALID_CALL);
    if (device != nullptr) {
        if (vertex) {
            releaseObject(m_vertexShader);
            r = device->createVertexShader(code.data(), static_cast<uint32_t>(code.size()), &m_vertexShader);
        } else {
            releaseObject(m_pixelShader);
            r = device->createPixelShader(code.data(), static_cast<uint32_t>(code.size()), &m_pixelShader);
        }
    }
    if (failed(r)) {
        if (logFailure)
            KLog::print(vertex ? "D3D9: CreateVertexShader returned 0x%X, ERROR"
                               : "D3D9: CreatePixelShader returned 0x%X, ERROR",
                        static_cast<uint32_t>(r));
        return false;
    }
    if (!g_shadersReported) {
        g_shadersReported = true;
        KLog::print("D3D9: pixel shaders are supported");
    }
    return true;
}

// The old shader is released before the file is read, so a failed load leaves the stage without a
// shader and not with the previous one.
bool KShaderProgramD3D9::loadStageFile(const char* path, bool vertex)
{
    if (vertex)
        releaseObject(m_vertexShader);
    else
        releaseObject(m_pixelShader);
    if (!readWhole(path, vertex ? &m_vertexBytecode : &m_pixelBytecode)) {
        return failLoad(vertex ? "ERROR: KShaderProgramD3D9::loadVertexShader could not find file."
                               : "ERROR: KShaderProgramD3D9::loadPixelShader could not find file.");
    }
    if (!createStage(vertex, true)) {
        return failLoad(vertex ? "ERROR: KShaderProgramD3D9::loadVertexShader could not create shader."
                               : "ERROR: KShaderProgramD3D9::loadPixelShader could not create shader.");
    }
    return true;
}

bool KShaderProgramD3D9::loadVertexShader(const char* path)
{
    return loadStageFile(path, true);
}

bool KShaderProgramD3D9::loadPixelShader(const char* path)
{
    return loadStageFile(path, false);
}

// The register list sits beside the shader under its full name, such as "dx9.vs20.uniforms". It is
// optional: if it cannot be read, the uniforms stay as they were.
void KShaderProgramD3D9::loadUniformsFile(const char* shaderPath, int32_t stage)
{
    std::vector<uint8_t> text;
    if (!readWhole(KString(shaderPath) + ".uniforms", &text))
        return;
    parseUniforms(std::string(text.begin(), text.end()).c_str(), stage);
}

// Each line reads name:register:type. "tint:3:float4" gives tint location 3 and the four-float
// type. The type may be left out and is then unknown; a line with fewer than two fields or a
// register that is not a number is skipped.
void KShaderProgramD3D9::parseUniforms(const char* text, int32_t stage)
{
    if (text == nullptr)
        return;
    const std::string all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 1;

        std::vector<KString> fields;
        size_t at = 0;
        // The test allows at to equal the line length, which happens after a trailing colon. That
        // pass finds an empty field, drops it and moves at beyond the end, so the loop stops.
        while (at <= line.size()) {
            size_t colon = line.find(':', at);
            if (colon == std::string::npos)
                colon = line.size();
            KString field = KString(line.substr(at, colon - at)).trim();
            if (!field.empty())
                fields.push_back(field);
            at = colon + 1;
        }
        if (fields.size() < 2)
            continue;
        int32_t reg = 0;
        if (!fields[1].toInt(&reg, 10) || fields[0].empty())
            continue;
        KShaderUniform& uniform = findUniform(fields[0].c_str());
        uniform.location = reg;
        uniform.stage = stage == K_UNIFORM_STAGE_PIXEL ? K_UNIFORM_STAGE_PIXEL : K_UNIFORM_STAGE_VERTEX;
        uniform.type = fields.size() >= 3 ? typeOfWord(fields[2]) : K_UNIFORM_UNKNOWN;
    }
}

// Empty or null text is a success that leaves the stage untouched, which lets loadShaderProgramStr
// load just one stage. A character that is not a hex digit is only logged here; whether the load
// fails depends on the decoded bytes.
bool KShaderProgramD3D9::loadStageText(const char* text, bool vertex)
{
    if (text == nullptr || text[0] == '\0')
        return true;
    const char* stage = vertex ? "vertex" : "pixel";
    const size_t length = std::strlen(text);
    if (std::strspn(text, "0123456789ABCDEFabcdef") != length)
        KLog::print("D3D9: loadShaderProgramStr invalid %s bytecode: %s", stage, text);
    std::vector<uint8_t> bytes = KEncoding::hexDecode(text);
    if (bytes.empty()) {
        KLog::print("D3D9: loadShaderProgramStr::hex_decode could not decode %s bytecode: %s", stage, text);
        return failLoad(nullptr);
    }
    (vertex ? m_vertexBytecode : m_pixelBytecode) = std::move(bytes);
    if (!createStage(vertex, true)) {
        return failLoad(vertex ? "ERROR: KShaderProgramD3D9::loadVertexShader could not create shader."
                               : "ERROR: KShaderProgramD3D9::loadPixelShader could not create shader.");
    }
    return true;
}

bool KShaderProgramD3D9::loadShaderProgramStr(const char* vertexText, const char* pixelText)
{
    m_loaded = true;
    if (!loadStageText(vertexText, true))
        return false;
    return loadStageText(pixelText, false);
}

bool KShaderProgramD3D9::loadBuiltInShader(int32_t kind)
{
    const KD3D9BuiltInShader& shader = builtInShaderDX9(kind);
    parseUniforms(shader.vertexUniforms, K_UNIFORM_STAGE_VERTEX);
    parseUniforms(shader.pixelUniforms, K_UNIFORM_STAGE_PIXEL);
    return loadShaderProgramStr(shader.vertexHex, shader.pixelHex);
}

// Files in the directory come first, and a missing one is not an error: the common vertex shader
// or the textured pixel shader replaces it. A file that exists but does not load fails the whole
// program.
bool KShaderProgramD3D9::loadShaderProgram(const char* directory)
{
    m_loaded = true;
    const KString base = KString(directory ? directory : "") + "/";
    KString vertexPath = base + "dx9.vs20";
    KString pixelPath = base + "dx9.ps20";
    // The version 3 files are taken only as a pair, because Direct3D 9 does not allow a version 3
    // shader in one stage with an older one in the other.
    if (m_renderSystem->shaderModel() > 2 && isFile(base + "dx9.vs30") && isFile(base + "dx9.ps30")) {
        vertexPath = base + "dx9.vs30";
        pixelPath = base + "dx9.ps30";
    }
    if (isFile(vertexPath)) {
        if (!loadVertexShader(vertexPath.c_str())) {
            KLog::print("ERROR KShaderProgramD3D9: '%s' Failed to Compile.", vertexPath.c_str());
            return failLoad(nullptr);
        }
        loadUniformsFile(vertexPath.c_str(), K_UNIFORM_STAGE_VERTEX);
    } else {
        parseUniforms(commonVertexUniformsDX9(), K_UNIFORM_STAGE_VERTEX);
        if (!loadStageText(commonVertexShaderHexDX9(), true))
            return false;
    }
    if (isFile(pixelPath)) {
        if (!loadPixelShader(pixelPath.c_str())) {
            KLog::print("ERROR KShaderProgramD3D9: '%s' Failed to Compile.", pixelPath.c_str());
            return failLoad(nullptr);
        }
        loadUniformsFile(pixelPath.c_str(), K_UNIFORM_STAGE_PIXEL);
    } else if (!loadStageText(texturedPixelShaderHexDX9(), false)) {
        return false;
    }
    return true;
}

// Deactivating only clears the flag; the stack entry stays until selectActiveProgram reaches it
// and pops it.
void KShaderProgramD3D9::setActive(bool active)
{
    m_active = active;
    if (active)
        m_renderSystem->pushProgram(this);
}

// A stage without a shader is left as the device has it, so clearing a previous program's shaders
// is up to the caller.
void KShaderProgramD3D9::bind()
{
    Device* device = m_renderSystem->device();
    if (device == nullptr)
        return;
    if (m_vertexShader)
        device->setVertexShader(m_vertexShader);
    if (m_pixelShader)
        device->setPixelShader(m_pixelShader);
}

void KShaderProgramD3D9::releaseAll()
{
    for (KShaderProgramD3D9* p = programList().getFirst(); p != nullptr; p = programList().getNext(p))
        p->releaseShaders();
}

void KShaderProgramD3D9::recreateAll()
{
    // A stage that does not come back has logged why and stays empty, as
    // after a failed load; the other stage and the other programs still try.
    for (KShaderProgramD3D9* p = programList().getFirst(); p != nullptr; p = programList().getNext(p)) {
        // Empty bytecode means the stage was never loaded or has been freed, so there is nothing
        // to rebuild and no failure to log.
        if (!p->m_vertexBytecode.empty())
            static_cast<void>(p->createStage(true, true));
        if (!p->m_pixelBytecode.empty())
            static_cast<void>(p->createStage(false, true));
    }
}

int32_t KShaderProgramD3D9::liveCount()
{
    return static_cast<int32_t>(programList().getCount());
}
