#pragma once

// A display object that draws its children through a GPU shader program
// loaded from "path" (a folder the render system understands). Every update
// advances the shader time; before a draw the built-in uniforms are refreshed
// when the program declares them (four floats each, t = shader time,
// d = last time step):
//   sTime (t, t/20, 2t, t mod 1)      sSinTime (sin t, sin t/2, sin t/4, sin t/8)
//   sDeltaTime (d, 1/d or 0, 0, 0)    sCosTime (cos t, cos t/2, cos t/4, cos t/8)
//   sScreenParams (W, H, 1 + 1/W, 1 + 1/H), W x H the game size
// A formula "script" (pieces separated by ';') computes further values: every
// variable it ends with sets the float uniform of its name, or of the part
// after the first '.' of a dotted name ("shader.amount" sets "amount"). The
// script runs again while no variable found a uniform, and every update with
// "always_dirty". Up to three images ("tex1".."tex3") are bound to texture
// stages 1 to 3. A program that fails to load disables the object for good:
// it then draws its children plainly. With "debug_flash" the shader applies
// only in the first half of every second. Registered as "ShaderProgram".
//
// Update thread only, like the rest of the tree.

#include <array>
#include <memory>

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class KShaderProgram;

namespace Opal {
class Image;
}  // namespace Opal

namespace OpalAnimation {

class ShaderProgram : public DisplayObject {
public:
    static constexpr int kTextureCount = 3;

    ShaderProgram();
    // Copies every setting; the copy loads a program of its own at its Init.
    ShaderProgram(const ShaderProgram& other);
    ~ShaderProgram() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // A shader program writes nothing.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Render(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "ShaderProgram"; }
    // Loads the program once.
    void Init() override;
    void OnCloned(const DisplayObject* source) override;

    virtual void SetDisabled(bool value);
    // The setters do nothing without a program or when the program declares
    // no uniform of that name.
    virtual void SetUniformVec4(const char* uniform, float x, float y, float z, float w);
    virtual void SetUniformColor(const char* uniform, const Opal::Color& color);
    virtual void SetUniformVec2(const char* uniform, float x, float y);
    virtual void SetUniformMatrix(const char* uniform, const Opal::Matrix4& matrix);
    virtual void SetUniformBool(const char* uniform, bool value);
    virtual void SetUniformInt(const char* uniform, int value);
    virtual void SetUniformFloat(const char* uniform, float value);
    // Refreshes the built-in uniforms, at most once per update.
    virtual void UpdateUniforms();
    // Index 0, 1 or 2 (texture stage 1, 2 or 3); other indexes are ignored.
    virtual void SetTexture(int index, Opal::SharedItem<Opal::Image> image);
    // Runs the script and moves its variables into uniforms.
    virtual void RunScript(Opal::Graphics* graphics);

    void ResetTime();
    // The script runs at the next draw while running is set; a looping
    // script sets it again at every update.
    void SetScriptRunning(bool running) { script_dirty = running; }
    void SetScriptLooping(bool looping) { always_dirty = looping; }
    bool IsScriptLooping() const { return always_dirty; }

    KShaderProgram* GetProgram() const { return program.get(); }
    bool IsDisabled() const { return disabled; }
    bool IsScriptDirty() const { return script_dirty; }
    float GetShaderTime() const { return shader_time; }
    float GetDeltaTime() const { return delta_time; }
    const KString& GetPath() const { return path; }
    // The program's path (already resolved), for objects made in code; read
    // at the next Init.
    void SetPath(const KString& value) { path = value; }

protected:
    // Reads one shader attribute ("path", "always_dirty", "script",
    // "debug_flash", "tex1".."tex3"); false when the name is none of them.
    bool ParseShaderAttribute(const KString& name, const Opal::DOMAttributeIterator& attribute,
                              Opal::ObjectLibrary* library);
    // False in the second half of every second with debug_flash.
    bool FlashGateOpen() const;
    // A program that exists, is loaded and is valid.
    bool ProgramUsable() const;
    // Binds the three images (or nothing) to texture stages 1 to 3.
    void BindTextures(Opal::Graphics* graphics);
    bool HasAnyTexture() const;
    // The script step when pending, then the built-in uniforms.
    void PrepareUniforms(Opal::Graphics* graphics);

    bool disabled = false;
    KString path;
    std::unique_ptr<KShaderProgram> program;
    KString script;
    bool script_dirty = false;
    bool always_dirty = false;
    bool initialised = false;
    float shader_time = 0.0f;
    float delta_time = 0.0f;
    bool uniforms_pending = true;
    bool debug_flash = false;
    std::array<Opal::SharedItem<Opal::Image>, kTextureCount> textures;
};

// Documents create ShaderProgram by the name "ShaderProgram".
static const OpalAnimation::CDisplayObjectConcreteCreator<ShaderProgram> kShaderProgramCreator("ShaderProgram", 0);

}  // namespace OpalAnimation
