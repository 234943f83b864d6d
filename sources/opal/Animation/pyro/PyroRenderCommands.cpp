/*
 * Turns the text of an effect's render commands into an object that wraps the drawing of an
 * emitter or layer in a shader and up to four stage textures. Parse fills in the shader path, the
 * script and the texture commands; the images themselves arrive later through BindTexture. The
 * first Begin that gets past its early checks only loads the shader, and later ones run the
 * script, hand over stored uniforms and push the drawing state. m_pushed carries the outcome from
 * Begin to End, so that End undoes only what was really pushed.
 */
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"

#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/Animation/render/ShaderBuiltIns.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/document/GenericDOM.h"
#include "sources/opal/document/XJSN.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace PyroParticles {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Copies one pending uniform to the program with the setter of its type.
void CopyUniform(KShaderProgram& program, const char* name, const KShaderUniform& u)
{
    // The range tests rely on the order of the K_UNIFORM_ values: float types up to
    // K_UNIFORM_VEC4F, then the types sent as integers up to K_UNIFORM_VEC4B. Four components are
    // passed whatever the type, and the type argument tells the setter which type is meant. A type
    // outside the three branches is ignored.
    const float* f = u.value.f;
    const int32_t* i = u.value.i;
    if (u.type <= K_UNIFORM_VEC4F)
        (void)program.setFloatUniform(name, f[0], f[1], f[2], f[3], u.type);
    else if (u.type <= K_UNIFORM_VEC4B)
        (void)program.setIntUniform(name, i[0], i[1], i[2], i[3], u.type);
    else if (u.type == K_UNIFORM_MATRIX) {
        Opal::Matrix4 m;
        for (int k = 0; k < 16; ++k)
            m.m[k] = f[k];
        (void)program.setUniformMatrix(name, m);
    }
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares
// KShaderProgram, and std::unique_ptr needs the complete type to delete it.
CPyroRenderCommands_Opal::CPyroRenderCommands_Opal() = default;
CPyroRenderCommands_Opal::~CPyroRenderCommands_Opal() = default;

std::unique_ptr<CPyroRenderCommands_Opal> CPyroRenderCommands_Opal::Parse(const std::string& text)
{
    Opal::GenericDOMDoc doc;
    Opal::GenericDOMBuilder builder(doc.GetDocumentNode());
    Opal::XJSNParser parser(builder);
    const bool ok = parser.Parse(text.data(), text.size());
    if (!ok || !builder.GetError().empty()) {
        const KString message = builder.GetError().empty() ? KString("syntax error") : builder.GetError();
        Opal::LogPrintf("ERROR::PyroParticles::CPyroRenderCommands_Opal: Parsing RenderCommands: %s", message.c_str());
        return nullptr;
    }
    Opal::DOMNodeIterator root;
    bool found = false;
    const Opal::DOMNodeIterator top = doc.GetRoot();
    // The first element below the document node becomes the root; other kinds of node before it
    // are skipped, and later elements beside it are not read.
    for (const Opal::DOMNodeIterator& c : Opal::Children(top))
        if (c.GetType() == Opal::DOMNODE_ELEMENT) {
            root = c;
            found = true;
            break;
        }
    if (!found)
        return nullptr;
    std::unique_ptr<CPyroRenderCommands_Opal> commands;
    for (const Opal::DOMNodeIterator& e : Opal::Children(root)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString element = e.GetName();
        const bool shader = NameIs(element, "Shader");
        if (!shader && !NameIs(element, "SetTexture"))
            continue;
        // Created at the first recognised element, so a document without one gives null instead of
        // an empty object.
        if (!commands)
            commands = std::make_unique<CPyroRenderCommands_Opal>();
        // Each element starts at stage 1, and the value is used at the moment an image or auto_rtt
        // attribute is read, so the order counts: { stage : 2, image : 'A' } gives stage 2, but {
        // image : 'A', stage : 2 } gives stage 1. The number is stored unchecked; BindTexture
        // ignores one outside its array.
        int stage = 1;
        for (const Opal::DOMAttributeIterator& a : Opal::Attributes(e)) {
            const KString key = a.GetName();
            if (shader) {
                if (NameIs(key, "path")) {
                    commands->m_shaderPath = a.GetString().c_str();
                } else if (NameIs(key, "always_dirty")) {
                    commands->m_alwaysDirty = a.AsBool(false);
                } else if (NameIs(key, "script")) {
                    commands->m_script = a.GetString().c_str();
                    commands->m_scriptDirty = true;
                }
                continue;
            }
            if (key == "stage") {
                stage = a.AsInt(1);
            } else if (NameIs(key, "image")) {
                commands->m_commands.push_back(
                    PyroRenderCommand{SET_TEXTURE, LIBRARY_IMAGE, a.GetString().c_str(), stage});
                break;
            } else if (NameIs(key, "auto_rtt")) {
                const bool parent = NameIs(a.GetString(), "parent");
                commands->m_commands.push_back(
                    PyroRenderCommand{SET_TEXTURE, parent ? PARENT_RTT : SIBLING_RTT, "", stage});
            }
        }
    }
    return commands;
}

void CPyroRenderCommands_Opal::BindTexture(int stage, const Opal::SharedItem<Opal::Image>& image)
{
    if (stage >= 0 && stage < kStages)
        m_textures[static_cast<std::size_t>(stage)] = image;
}

Opal::Image* CPyroRenderCommands_Opal::GetTexture(int stage) const
{
    return stage >= 0 && stage < kStages ? m_textures[static_cast<std::size_t>(stage)].Get() : nullptr;
}

void CPyroRenderCommands_Opal::LoadShader()
{
    // Set before anything can fail, so a missing folder or a failed load is tried and logged once,
    // not at every draw.
    m_shaderTried = true;
    m_shader.reset();
    if (m_shaderPath.empty() || Opal::ResourceLoader::IsDirectory(m_shaderPath.c_str()) == 0) {
        Opal::LogPrintf("PyroParticles::CPyroRenderCommands_Opal:: can't find '%s'", m_shaderPath.c_str());
        return;
    }
    KRenderSystem* device = Opal::GetAppRenderSystem();
    std::unique_ptr<KShaderProgram> program(device ? device->createShaderProgram() : nullptr);
    if (!program)
        return;
    if (!program->loadShaderProgram(m_shaderPath.c_str())) {
        Opal::LogPrintf("PyroParticles::CPyroRenderCommands_Opal:: can't init '%s'", m_shaderPath.c_str());
        return;
    }
    // Handed over only after a successful load, so m_shader stays null on each failure path and
    // Begin keeps answering false.
    m_shader = std::move(program);
}

void CPyroRenderCommands_Opal::RunScript(float time)
{
    if (m_script.empty() || !m_shader)
        return;
    ScriptBox box;
    box.SetVariable("sTime", time);
    // Evaluates the pieces between semicolons in order. For "a = 1;b = 2" (11 characters) the
    // first piece is 0 to 5, start becomes 6, the second runs to 11, and start = 12 ends the loop.
    // A trailing semicolon gives one last empty piece.
    std::size_t start = 0;
    while (start <= m_script.size()) {
        const std::size_t end = std::min(m_script.find(';', start), m_script.size());
        (void)box.Evaluate(std::string_view(m_script).substr(start, end - start));
        start = end + 1;
    }
    for (const auto& [variableName, variable] : box.GetVariables()) {
        // The uniform name is the part between the first and second dot: "a.b.c" and "a.b" both
        // give "b", and a name without a dot is used whole.
        const std::size_t dot = variableName.find('.');
        std::string uniform = variableName;
        if (dot != std::string::npos) {
            const std::size_t next = variableName.find('.', dot + 1);
            uniform = variableName.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
        }
        if (m_shader->hasUniform(uniform.c_str())) {
            (void)m_shader->setUniformFloat(uniform.c_str(), variable.value);
            // Cleared only when some variable matched a uniform of the shader; otherwise the
            // script runs again at the next Begin. Once it is cleared, a script without
            // always_dirty keeps its first result: u = sTime * 2 first run at time 3 stays 6.
            m_scriptDirty = false;
        }
    }
}

void CPyroRenderCommands_Opal::CopyPendingUniforms()
{
    if (!m_shader || getUniforms().empty())
        return;
    for (const auto& [name, uniform] : getUniforms())
        if (uniform.set && m_shader->hasUniform(name.c_str()))
            CopyUniform(*m_shader, name.c_str(), uniform);
    // Values the shader doesn't declare are dropped here too, so nothing is offered to it twice.
    clearUniforms();
}

bool CPyroRenderCommands_Opal::setUniformVec2f(const char* name, float x, float y)
{
    if (m_shader)
        return m_shader->hasUniform(name) && m_shader->setUniformVec2f(name, x, y);
    KShaderUniform& u = findUniform(name);
    u.type = K_UNIFORM_VEC2F;
    u.value.f[0] = x;
    u.value.f[1] = y;
    u.set = true;
    return true;
}

bool CPyroRenderCommands_Opal::Begin(Opal::Graphics* graphics, float time)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particle render commands run on the update thread only");
    // Reset first, so that after any early return below, including the true one for a null
    // context, End has nothing to pop.
    m_pushed = false;
    if (m_evaluationFailed)
        return false;
    if (!graphics)
        return true;
    if (!m_shaderTried) {
        LoadShader();
        return false;
    }
    if (!m_shader || !m_shader->isLoaded())
        return false;
    // Later writes win: a stored value replaces what the script set for the same uniform, and the
    // built-in time values go in last.
    if (m_scriptDirty || m_alwaysDirty)
        RunScript(time);
    // Values set before the shader existed reach it now, with or without a
    // script to carry them.
    CopyPendingUniforms();
    OpalAnimation::SetShaderBuiltIns(*m_shader, time, 0.0f, false);
    graphics->PushState();
    for (int stage = 0; stage < kStages; ++stage)
        if (Opal::Image* image = m_textures[static_cast<std::size_t>(stage)].Get())
            graphics->SetTexture(image, stage, m_stageFlags[static_cast<std::size_t>(stage)]);
    graphics->PushShader(m_shader.get());
    m_pushed = true;
    return true;
}

void CPyroRenderCommands_Opal::End(Opal::Graphics* graphics)
{
    if (!graphics || !m_pushed)
        return;
    m_pushed = false;
    // The shader was pushed after the state, so it is popped before it.
    if (m_shader)
        (void)graphics->PopShader();
    graphics->PopState();
}

}  // namespace PyroParticles
