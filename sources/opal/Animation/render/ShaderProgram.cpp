/*
 * Wraps the drawing of a subtree in a GPU program and feeds that program its uniforms. Init loads
 * the program once, OnUpdate advances the time and marks the uniforms as pending, and Render runs
 * the script, refreshes the built-ins, binds the images and draws the children between SetShader
 * and EndShader. Whenever the object is disabled, the flash gate is closed or the program is
 * unusable, Render draws the children plainly. The flags script_dirty and uniforms_pending carry
 * work from the update to the next draw.
 */
#include "sources/opal/Animation/render/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/Animation/render/ShaderBuiltIns.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

ShaderProgram::ShaderProgram()
{
    AddTypeName("ShaderProgram");
    // By default the object covers its whole parent.
    SetLayout("width=parent.width,height=parent.height");
}

// The program itself is not copied, but initialised is. OnCloned has to clear it, or Init would
// return at once and the copy would stay without a program.
ShaderProgram::ShaderProgram(const ShaderProgram& other)
    : DisplayObject(other),
      disabled(other.disabled),
      path(other.path),
      script(other.script),
      script_dirty(other.script_dirty),
      always_dirty(other.always_dirty),
      initialised(other.initialised),
      shader_time(other.shader_time),
      delta_time(other.delta_time),
      uniforms_pending(other.uniforms_pending),
      debug_flash(other.debug_flash),
      textures(other.textures)
{}

// Defined here because the header only declares KShaderProgram, and the unique_ptr needs the full
// type to delete it.
ShaderProgram::~ShaderProgram() = default;

// --- documents

bool ShaderProgram::ParseShaderAttribute(const KString& name, const Opal::DOMAttributeIterator& a,
                                         Opal::ObjectLibrary* library)
{
    if (NameIs(name, "path")) {
        path = library != nullptr ? library->ResolvePath(a.GetValue()) : a.GetValue();
    } else if (NameIs(name, "always_dirty")) {
        always_dirty = a.AsBool(false);
    } else if (NameIs(name, "script")) {
        script = a.GetValue();
        script_dirty = true;
    } else if (NameIs(name, "debug_flash")) {
        debug_flash = a.AsBool(false);
    } else if (NameIs(name, "tex1") || NameIs(name, "tex2") || NameIs(name, "tex3")) {
        // Turns the digit into an array index: "tex2" has '2' at position 3, which gives 1.
        // Without a library the slot becomes empty.
        const int index = name.c_str()[3] - '1';
        textures[static_cast<std::size_t>(index)] =
            library != nullptr ? library->GetImage(a.GetValue()) : Opal::SharedItem<Opal::Image>();
    } else {
        // Tells the caller that the name is not a shader attribute, so it can handle the name
        // itself.
        return false;
    }
    return true;
}

void ShaderProgram::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "disabled"))
            disabled = a.AsBool(false);
        else
            (void)ParseShaderAttribute(attributeName, a, library);
    }
}

void ShaderProgram::WriteDOM(Opal::DOMWriter*, const char*) {}

// --- life

void ShaderProgram::Init()
{
    if (initialised)
        return;
    program.reset();
    // Set before any check, so an empty path or a missing render system also counts as the one
    // attempt. A path given later is read only after OnCloned has cleared the flag.
    initialised = true;
    if (path.empty())
        return;
    KRenderSystem* device = Opal::GetAppRenderSystem();
    std::unique_ptr<KShaderProgram> loaded(device != nullptr ? device->createShaderProgram() : nullptr);
    if (loaded == nullptr)
        return;
    if (!loaded->loadShaderProgram(path.c_str())) {
        disabled = true;
        Opal::LogPrintf("ShaderProgram:: can't init '%s'", path.c_str());
    }
    // A failed program is kept: the object is disabled and draws plainly.
    program = std::move(loaded);
}

void ShaderProgram::OnCloned(const DisplayObject* source)
{
    DisplayObject::OnCloned(source);
    program.reset();
    initialised = false;
}

void ShaderProgram::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "shader display objects update on the update thread only");
    DisplayObject::OnUpdate(dt);
    // A disabled object reports no time step, and its shader time stands still, so the effect goes
    // on from the same point when it is enabled again.
    delta_time = 0.0f;
    if (disabled)
        return;
    delta_time = dt;
    uniforms_pending = true;
    shader_time += dt;
    if (always_dirty)
        script_dirty = true;
}

void ShaderProgram::ResetTime()
{
    // Leaves uniforms_pending alone: a program already refreshed in this update keeps its old time
    // values until the next one.
    shader_time = 0.0f;
    delta_time = 0.0f;
}

void ShaderProgram::SetDisabled(bool value)
{
    disabled = value;
}

// --- drawing

bool ShaderProgram::FlashGateOpen() const
{
    // Follows shader time, not the clock: 2.3 leaves a remainder of 0.3 and the shader applies,
    // 2.7 leaves 0.7 and it does not.
    return !debug_flash || std::fmod(shader_time, 1.0f) < 0.5f;
}

bool ShaderProgram::ProgramUsable() const
{
    // Testing the pointer alone is not enough, since Init keeps a program that failed to load, and
    // SetDisabled(false) can switch such an object back on.
    return program != nullptr && program->isLoaded() && program->isValid();
}

bool ShaderProgram::HasAnyTexture() const
{
    for (const Opal::SharedItem<Opal::Image>& texture : textures)
        if (texture)
            return true;
    return false;
}

void ShaderProgram::BindTextures(Opal::Graphics* graphics)
{
    for (int i = 0; i < kTextureCount; ++i) {
        Opal::Image* image = textures[static_cast<std::size_t>(i)].Get();
        // Empty slots are bound as null, so that a stage does not keep an image set by an earlier
        // draw. Stage 0 is not touched.
        graphics->SetTextureState(image != nullptr ? image->GetKGraphic() : nullptr, i + 1);
    }
}

void ShaderProgram::PrepareUniforms(Opal::Graphics* graphics)
{
    // The script comes first because it writes each variable as a single float, its preset sTime
    // and sDeltaTime included. When a refresh is pending, the built-ins then put the full four
    // values back.
    if (script_dirty)
        RunScript(graphics);
    UpdateUniforms();
}

void ShaderProgram::Render(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "shader display objects draw on the update thread only");
    if (graphics == nullptr)
        return;
    if (disabled || !FlashGateOpen() || !ProgramUsable()) {
        DisplayObject::Render(graphics);
        return;
    }
    PrepareUniforms(graphics);
    // The state is saved only when there are images to bind; the same flag decides on PopState, so
    // the two calls stay paired.
    const bool pushed = HasAnyTexture();
    if (pushed) {
        graphics->PushState();
        BindTextures(graphics);
    }
    graphics->SetShader(program.get());
    DisplayObject::Render(graphics);
    graphics->EndShader(program.get());
    if (pushed)
        graphics->PopState();
}

// --- uniforms

void ShaderProgram::UpdateUniforms()
{
    // Several draws within one update share a single refresh. Without a program the request stays
    // pending until there is one.
    if (!uniforms_pending || program == nullptr)
        return;
    uniforms_pending = false;
    SetShaderBuiltIns(*program, shader_time, delta_time, true);
}

void ShaderProgram::RunScript(Opal::Graphics*)
{
    if (script.empty() || program == nullptr)
        return;
    // A fresh box for each run, so no script variable survives from the last one; the pieces of
    // one run share it.
    ScriptBox box;
    (void)SetupLayoutVariables(&box, this);
    box.SetVariable("sTime", shader_time);
    box.SetVariable("sDeltaTime", delta_time);
    // Remembers the names that existed before the script ran, to tell them apart below from names
    // the script created.
    std::set<std::string> presets;
    for (const auto& entry : box.GetVariables())
        presets.insert(entry.first);
    const std::string text(script.c_str());
    std::size_t start = 0;
    while (start <= text.size()) {
        // A missing ';' gives npos, which min turns into the end of the text. "a=1;b=2" yields two
        // pieces; then start passes the size and the loop ends. A trailing ';' adds one empty
        // piece.
        const std::size_t end = std::min(text.find(';', start), text.size());
        (void)EvaluateObjectFormula(box, text.substr(start, end - start), this);
        start = end + 1;
    }
    for (const auto& [variableName, variable] : box.GetVariables()) {
        const std::size_t dot = variableName.find('.');
        if (dot != std::string::npos) {
            const std::size_t next = variableName.find('.', dot + 1);
            // Takes the part between the first and second dot, or all the rest when there is no
            // second: "shader.amount.x" has dots at 6 and 13, so six characters from 7 give
            // "amount".
            const std::string uniform = variableName.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
            if (program->hasUniform(uniform.c_str())) {
                (void)program->setUniformFloat(uniform.c_str(), variable.value);
                // One uniform found is enough to settle the script. Presets count too, so a
                // program that declares a plain sTime also ends the retries.
                script_dirty = false;
            } else if (presets.count(variableName) == 0) {
                // The uniform table reports the script's missing name; the
                // preset layout names (parent.x ...) are not reported, or a
                // script that runs every frame would fill the log.
                (void)program->setUniformFloat(uniform.c_str(), variable.value);
            }
        } else if (program->hasUniform(variableName.c_str())) {
            (void)program->setUniformFloat(variableName.c_str(), variable.value);
            script_dirty = false;
        }
    }
}

// --- typed setters

void ShaderProgram::SetUniformVec4(const char* uniform, float x, float y, float z, float w)
{
    // Asking hasUniform first keeps names the program does not declare from being set, and
    // reported, on every call. The other typed setters follow the same pattern.
    if (program != nullptr && program->hasUniform(uniform))
        (void)program->setFloatUniform(uniform, x, y, z, w, K_UNIFORM_VEC4F);
}

void ShaderProgram::SetUniformColor(const char* uniform, const Opal::Color& color)
{
    // Passes the channels in the order r, g, b, a, and relies on SetUniformVec4 for the checks.
    SetUniformVec4(uniform, color.r, color.g, color.b, color.a);
}

void ShaderProgram::SetUniformVec2(const char* uniform, float x, float y)
{
    if (program != nullptr && program->hasUniform(uniform))
        (void)program->setUniformVec2f(uniform, x, y);
}

void ShaderProgram::SetUniformMatrix(const char* uniform, const Opal::Matrix4& matrix)
{
    if (program != nullptr && program->hasUniform(uniform))
        (void)program->setUniformMatrix(uniform, matrix);
}

void ShaderProgram::SetUniformBool(const char* uniform, bool value)
{
    if (program != nullptr && program->hasUniform(uniform))
        (void)program->setUniformBool(uniform, value ? 1 : 0);
}

void ShaderProgram::SetUniformInt(const char* uniform, int value)
{
    if (program != nullptr && program->hasUniform(uniform))
        (void)program->setUniformInt(uniform, value);
}

void ShaderProgram::SetUniformFloat(const char* uniform, float value)
{
    if (program != nullptr && program->hasUniform(uniform))
        (void)program->setUniformFloat(uniform, value);
}

void ShaderProgram::SetTexture(int index, Opal::SharedItem<Opal::Image> image)
{
    // An empty image clears the slot, and BindTextures then binds null to that stage.
    if (index >= 0 && index < kTextureCount)
        textures[static_cast<std::size_t>(index)] = std::move(image);
}

}  // namespace OpalAnimation
