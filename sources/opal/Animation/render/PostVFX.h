#pragma once

// A shader program applied to the finished picture of a subtree: the
// children are rendered into an off-screen texture, and that one texture is
// drawn through the shader in the object's place. The texture is the
// object's own (re-rendered after a frame in which it was drawn, when dirty:
// every "rtt_refresh_rate"-th of 60 updates, after creation, after
// enabling) or, with "use_rtt", the texture of a render target found by name
// or path under the parent; the post effect then never renders, it shows
// what the render target last rendered. Until the texture holds a picture,
// while the program is missing or disabled, and in the off half-second of
// "debug_flash", the children are drawn directly. Registered as "PostVFX".
//
// A render target replaces or deletes its texture when it grows or is
// disabled, so the shared texture is read through the render target's image
// handle at every use and never kept.
//
// The object hears display-mode changes through a member listener
// (Opal::EventListener and DisplayObject both have a Draw(Graphics*)).
// Update thread only.

#include <memory>

#include "sources/opal/Animation/render/ShaderProgram.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class RenderTexture;
}  // namespace Opal

namespace OpalAnimation {

class PostVFX : public ShaderProgram {
public:
    // The four texture operations, swapped as a set.
    struct TexturePolicy {
        void (PostVFX::*create)();
        void (PostVFX::*afterDraw)();
        void (PostVFX::*release)();
        void (PostVFX::*markDirty)();
    };
    static const TexturePolicy kOwnTexture;
    static const TexturePolicy kSharedTexture;

    PostVFX();
    // Copies the settings and the shared texture's handle; the copy makes its
    // own texture and loads its own program at its Init.
    PostVFX(const PostVFX& other);
    ~PostVFX() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // The texture stretched over the object's rectangle.
    void Draw(Opal::Graphics* graphics) override;
    void Render(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "PostVFX"; }
    void Init() override;
    // A new size (the layout runs after Init) makes or grows the texture.
    void EvaluateLayout(bool recursive) override;
    void OnCloned(const DisplayObject* source) override;
    // Disabling the program switches rendering into the texture off too;
    // enabling marks the texture for re-rendering.
    void SetDisabled(bool value) override;

    void DisplayModeChanged();

    // The texture drawn through the shader: the own one, or the render
    // target's current one; none while there is none.
    Opal::RenderTexture* GetTexture() const;
    bool UsesSharedTexture() const { return policy == &kSharedTexture; }
    bool IsContentReady() const { return content_ready; }
    bool IsRttEnabled() const { return rtt_enabled; }
    int GetRefreshInterval() const { return refresh_interval; }

private:
    class Events : public Opal::EventListener {
    public:
        explicit Events(PostVFX* owner) : m_owner(owner) {}
        void DisplayModeChanged() override { m_owner->DisplayModeChanged(); }

    private:
        PostVFX* m_owner;
    };

    void SetupTexturePolicy();
    void RecomputeBackingScale();
    bool TextureUsable() const;
    void RenderThroughShader(Opal::Graphics* graphics);
    void DrawDebugOutline(Opal::Graphics* graphics);

    // Own-texture policy.
    void CreateOwnTexture();
    void RenderOwnTexture();
    void ReleaseOwnTexture();
    void MarkOwnTextureDirty();
    // Shared policy.
    void PickUpSharedTexture();
    void SharedAfterDraw();
    void ReleaseSharedTexture();
    void MarkSharedTextureDirty();

    std::unique_ptr<Events> events;
    const TexturePolicy* policy = &kOwnTexture;
    std::unique_ptr<Opal::RenderTexture> own_texture;
    Opal::SharedItem<Opal::Image> shared_image;
    bool rtt_enabled = true;
    bool content_ready = false;
    bool debug_draw = false;
    bool rendering_into_texture = false;
    int refresh_interval = 1;
    int update_counter = 0;
    float backing_x = 1.0f;
    float backing_y = 1.0f;
    KString use_rtt;
};

// Documents create PostVFX by the name "PostVFX".
static const OpalAnimation::CDisplayObjectConcreteCreator<PostVFX> kPostVFXCreator("PostVFX", 0);

}  // namespace OpalAnimation
