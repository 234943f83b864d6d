#pragma once

// Draws its children blurred and desaturated behind dialogs, in two
// separable passes over render textures: the children are captured into an
// intermediate texture (or, with "use_rtt", a sibling render target's
// texture is borrowed), the vertical pass draws that into the output
// texture, and the horizontal pass runs while the output is drawn in the
// object's place. The blur is recomputed every frame while it runs; the
// first blurred picture shows on the third rendered frame after set-up.
// Until then, while disabled, and whenever a pass or a texture is missing
// or lost, the children are drawn plainly.
//
// The passes are GLSL 1.10 programs of ours: "path" (default "shaders/blur")
// with "/blur_h" and "/blur_v" appended, each a folder holding
// "glsl.vertex" and "glsl.pixel". Their strength is the float parameter
// "percent" that the screens' "EnableBlurVFX" / "DisableBlurVFX" mutator
// lists drive through SetUniformFloat. Before each pass draws, its vec4
// "uTexBounds" is set to the drawn part of its source texture (texture
// coordinates, half a texel in), which its taps are clamped into: the
// render textures are rounded up in size and their unused rows and columns
// hold nothing. Registered as "BlurVFX".
//
// Update thread only (the drawing is recorded there).

#include <memory>

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/render/ShaderProgram.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class KShaderProgram;

namespace Opal {
class RenderTexture;
}

class BlurVFX : public OpalAnimation::ShaderProgram {
public:
    enum State { kNotSetUp = 0, kSetUp = 1, kRunning = 2 };

    BlurVFX();
    // Every setting; the copy makes its own passes and textures at its Init.
    BlurVFX(const BlurVFX& other);
    ~BlurVFX() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    void Render(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "BlurVFX"; }
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void SetDisabled(bool value) override;
    // "percent" (p = value clamped to 0..1): both passes' "blurAmount" =
    // value, the vertical pass's "dessatAmount" = (1 - p) x 0.75 + 0.25;
    // "blurAmount" both passes; "dessatAmount" the vertical pass. Names in
    // any ASCII case; others are ignored.
    void SetUniformFloat(const char* uniform, float value) override;
    void SetUniformVec4(const char*, float, float, float, float) override {}
    void SetUniformColor(const char*, const Opal::Color&) override {}
    void SetUniformVec2(const char*, float, float) override {}
    void SetUniformMatrix(const char*, const Opal::Matrix4&) override {}
    void SetUniformBool(const char*, bool) override {}
    void SetUniformInt(const char*, int) override {}
    void UpdateUniforms() override {}

    void DisplayModeChanged();

    int GetState() const { return m_state; }
    int GetStepsDone() const { return m_stepsDone; }
    bool UsesRenderTarget() const { return m_borrowed; }
    KShaderProgram* GetHorizontalPass() const { return m_horizontal.get(); }
    KShaderProgram* GetVerticalPass() const { return m_vertical.get(); }

private:
    class Events : public Opal::EventListener {
    public:
        explicit Events(BlurVFX* owner) : m_owner(owner) {}
        void DisplayModeChanged() override { m_owner->DisplayModeChanged(); }

    private:
        BlurVFX* m_owner;
    };

    void Setup(int requested);
    std::unique_ptr<KShaderProgram> LoadPass(const char* suffix, const char* which);
    void BindRenderTarget();
    // The texture strategies: the own intermediate, or the borrowed target's.
    void CreateIntermediate();
    void CaptureSource();
    void RefreshSource();
    void ReleaseIntermediate();
    void InvalidateIntermediate();
    void RunVerticalPass();
    // True when a pass or a texture is missing or lost.
    bool ResourcesMissing();
    void DrawPlainly(Opal::Graphics* graphics);
    void DrawDebugOutline(Opal::Graphics* graphics);

    std::unique_ptr<Events> m_events;
    std::unique_ptr<KShaderProgram> m_horizontal;
    std::unique_ptr<KShaderProgram> m_vertical;
    // The captured source: the own texture, or the borrowed target's.
    Opal::RenderTexture* m_intermediate = nullptr;
    std::unique_ptr<Opal::RenderTexture> m_ownIntermediate;
    Opal::SharedItem<Opal::Image> m_sourceImage;
    std::unique_ptr<Opal::RenderTexture> m_output;
    std::weak_ptr<OpalAnimation::DisplayObject> m_renderTarget;
    bool m_borrowed = false;
    bool m_active = true;
    bool m_debugDraw = false;
    int m_frames = 0;
    KString m_useRtt;
    int m_state = kNotSetUp;
    int m_stepsDone = 0;
    bool m_captureWanted = false;
    bool m_blurWanted = false;
};

// Documents create BlurVFX by the name "BlurVFX".
static const OpalAnimation::CDisplayObjectConcreteCreator<BlurVFX> kBlurVFXCreator("BlurVFX", 0);
