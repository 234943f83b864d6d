#pragma once

// Render commands: a small "xjsn" document an effect author stores in an
// emitter's or a layer's text field. Its root element's children:
//   Shader     { path : 'shaders/folder', always_dirty : true, script : 'u = sTime * 2' }
//   SetTexture { stage : 1, image : 'LIBRARY_IMAGE' }
//   SetTexture { stage : 1, auto_rtt : 'parent' }     (or any other text: sibling)
// Names compare without case, except "stage". A SetTexture adds one command
// per "image" or "auto_rtt" attribute, in order, and stops after "image".
//
// PyroLibrary evaluates the commands (binds their images to stages 0..3)
// at load and against each display object that shows the library; the
// device calls Begin and End around the drawing of the emitter or layer:
// Begin answers false (nothing is drawn) while the last texture command
// failed, at the first draw (which loads the shader), and for good when the
// shader cannot be found or loaded; otherwise it runs the script (when dirty
// or always), sets pending uniforms and the time uniforms (sTime, sSinTime,
// sCosTime, sScreenParams: render/ShaderBuiltIns.h, at the emitter's time),
// pushes the drawing state with the stage textures and pushes the shader.
// End pops what Begin pushed.
//
// Owned by their PyroLibrary; emitters and layers hold plain pointers.
// Update thread only (the frame is drawn there).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/KShaderUniformDB.h"
#include "engine/system/SharedItem.h"

class KShaderProgram;

namespace Opal {
class Graphics;
class Image;
}  // namespace Opal

enum PyroRenderCommandType { SET_TEXTURE = 0 };
enum PyroTextureSource { SIBLING_RTT = 0, PARENT_RTT = 1, LIBRARY_IMAGE = 2 };

struct PyroRenderCommand {
    PyroRenderCommandType type = SET_TEXTURE;
    PyroTextureSource textureSource = SIBLING_RTT;
    std::string image;
    int stage = 1;
};

namespace PyroParticles {

class CPyroRenderCommands_Opal : public KShaderUniformDB {
public:
    static constexpr int kStages = 4;

    CPyroRenderCommands_Opal();
    ~CPyroRenderCommands_Opal() override;

    // None (after the log line for a parse error) when the text holds no
    // "Shader" or "SetTexture" element.
    static std::unique_ptr<CPyroRenderCommands_Opal> Parse(const std::string& text);

    virtual bool Begin(Opal::Graphics* graphics, float time);
    virtual void End(Opal::Graphics* graphics);

    // With a shader: set on it when it declares the uniform, else dropped.
    // Before the shader loads: kept, and handed to it at the next Begin.
    bool setUniformVec2f(const char* name, float x, float y);

    // For the evaluation by PyroLibrary.
    const std::vector<PyroRenderCommand>& GetCommands() const { return m_commands; }
    // A stage outside 0..3 binds nothing.
    void BindTexture(int stage, const Opal::SharedItem<Opal::Image>& image);
    Opal::Image* GetTexture(int stage) const;
    void SetEvaluationFailed(bool failed) { m_evaluationFailed = failed; }
    bool GetEvaluationFailed() const { return m_evaluationFailed; }

    const std::string& GetShaderPath() const { return m_shaderPath; }
    const std::string& GetScript() const { return m_script; }
    bool IsAlwaysDirty() const { return m_alwaysDirty; }
    bool IsScriptDirty() const { return m_scriptDirty; }
    bool WasShaderTried() const { return m_shaderTried; }
    KShaderProgram* GetShader() const { return m_shader.get(); }

private:
    void LoadShader();
    void RunScript(float time);
    void CopyPendingUniforms();

    std::vector<PyroRenderCommand> m_commands;
    std::unique_ptr<KShaderProgram> m_shader;
    std::string m_shaderPath;
    std::string m_script;
    bool m_scriptDirty = true;
    bool m_alwaysDirty = false;
    bool m_shaderTried = false;
    std::array<Opal::SharedItem<Opal::Image>, kStages> m_textures;
    std::array<bool, kStages> m_stageFlags{true, true, true, true};
    bool m_evaluationFailed = false;
    // Begin pushed a state that End must pop.
    bool m_pushed = false;
};

}  // namespace PyroParticles
