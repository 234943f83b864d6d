#pragma once

// A display object that draws its children into an off-screen texture and
// then shows that texture in its own rectangle, with its own transform,
// colour, alpha and blend mode, instead of drawing the children every frame.
// The texture persists between frames and is rendered again, after the
// frame's drawing (the DrawOverlay event), only when it is dirty: when a
// refresh interval has passed, when its content was lost, or when it has no
// content yet. Until the texture holds content, and while render-to-texture
// is off, the children are drawn directly, so nothing is ever missing from
// the screen. Post effects read the texture through GetImage. Registered as
// "RenderTarget".
//
// States: 0 no texture can be made; 1 texture needed; 2 texture present,
// content needed; 3 content ready. A texture is never shrunk: a larger one
// is reused and only its top-left part (the content size) is drawn.
//
// The object hears the application's draw and display-mode events through
// a member listener: Opal::EventListener and DisplayObject both have a
// Draw(Graphics*) of the same signature, which one class cannot override
// separately.

#include <functional>
#include <memory>

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {
class RenderTexture;
class Image;
}  // namespace Opal

namespace OpalAnimation {

class RenderTargetDO : public DisplayObject {
public:
    enum State { kNoTexture = 0, kTextureNeeded = 1, kContentNeeded = 2, kContentReady = 3 };

    RenderTargetDO();
    // Copies the settings; the copy gets a texture of its own (OnCloned).
    RenderTargetDO(const RenderTargetDO& other);
    ~RenderTargetDO() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    // The texture's content part stretched over the object's rectangle.
    void Draw(Opal::Graphics* graphics) override;
    void Render(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "RenderTarget"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override;
    void OnCloned(const DisplayObject* source) override;

    // Event handlers (called by the member listener).
    void DrawOverlay(Opal::Graphics* graphics);
    void DisplayModeChanged();

    // false switches render-to-texture back on (state 1, then Init); true
    // switches it off, deletes the texture and draws the children directly.
    void SetDisabled(bool disable);
    // The part of the texture that holds the content, in texture pixels.
    Opal::RectF GetTextureRect() const;
    // A handle on the current texture (none while there is none); the
    // handle never deletes it.
    Opal::SharedItem<Opal::Image> GetImage() const { return image; }
    bool HasTextureContent() const { return content_width > 0.0f && content_height > 0.0f; }
    bool CanCreateTexture();
    // Called after the object has drawn itself.
    void SetPostDrawHook(std::function<void(Opal::Graphics*)> hook) { post_draw = std::move(hook); }

    int GetState() const { return state; }
    bool IsEnabled() const { return enabled; }
    int GetRefreshInterval() const { return refresh_interval; }
    Opal::RenderTexture* GetTexture() const { return texture.get(); }

private:
    class Events : public Opal::EventListener {
    public:
        explicit Events(RenderTargetDO* owner) : m_owner(owner) {}
        void DrawOverlay(Opal::Graphics* graphics) override { m_owner->DrawOverlay(graphics); }
        void DisplayModeChanged() override { m_owner->DisplayModeChanged(); }

    private:
        RenderTargetDO* m_owner;
    };

    // Makes or reuses the texture; false only when it ends in state 0.
    bool CreateTexture();
    void RenderToTexture();
    void DeleteTexture();
    void RenderChildrenDirectly(Opal::Graphics* graphics);
    bool Bypassed() const { return blink && update_counter % 60 < 30; }
    void RecomputeBackingScale();
    void ListenFor(uint32_t flags);
    void StopListeningFor(uint32_t flags);

    std::unique_ptr<Events> events;
    // The current texture (or none) behind a record that never deletes it.
    Opal::SharedItem<Opal::Image> image;
    std::unique_ptr<Opal::RenderTexture> texture;
    bool enabled = true;
    bool disabled_by_code = false;
    bool debug = false;
    bool blink = false;
    bool drawing_children = false;
    int refresh_interval = 1;
    int update_counter = 0;
    bool want_alpha = true;
    int last_refresh = -1;
    float needed_width = 0.0f;
    float needed_height = 0.0f;
    float backing_x = 1.0f;
    float backing_y = 1.0f;
    bool auto_backing = true;
    float content_width = 0.0f;
    float content_height = 0.0f;
    int state = kTextureNeeded;
    std::function<void(Opal::Graphics*)> post_draw;
};

// Documents create RenderTargetDO by the name "RenderTarget".
static const OpalAnimation::CDisplayObjectConcreteCreator<RenderTargetDO> kRenderTargetDOCreator("RenderTarget", 0);

}  // namespace OpalAnimation
