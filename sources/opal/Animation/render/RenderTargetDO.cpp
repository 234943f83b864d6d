/*
 * Caches the drawing of a subtree in a texture, with the work split over several calls. Init makes
 * the texture while state is kTextureNeeded; Render shows it or falls back to the children;
 * DrawOverlay, reached through the member listener, fills it. OnUpdate marks the texture dirty and
 * advances update_counter, which also paces DrawOverlay and the blink test. Render takes the
 * texture path only when state is kContentReady and the content size is above zero, so dropping a
 * picture means resetting both.
 */
#include "sources/opal/Animation/render/RenderTargetDO.h"

#include <algorithm>

#include "engine/math/Matrix4.h"
#include "engine/math/Polygon.h"
#include "engine/math/Transform.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "sources/opal/Animation/render/TextureRendering.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/shell/AppServices.h"

namespace OpalAnimation {

namespace {

// Ignores case, so "Enabled" and "enabled" in a document name the same attribute.
bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

Opal::SharedItem<Opal::Image> NewView()
{
    return Opal::SharedItem<Opal::Image>(Opal::SharedInfo<Opal::Image>::MakeView());
}

}  // namespace

RenderTargetDO::RenderTargetDO() : events(std::make_unique<Events>(this)), image(NewView())
{
    AddTypeName("RenderTarget");
}

// The copy needs its own Events, since that listener keeps a pointer to its owner, and its own
// image record, since the record follows one object's texture. Texture, state, counters and
// content size are left at their defaults.
RenderTargetDO::RenderTargetDO(const RenderTargetDO& other)
    : DisplayObject(other),
      events(std::make_unique<Events>(this)),
      image(NewView()),
      enabled(other.enabled),
      disabled_by_code(other.disabled_by_code),
      debug(other.debug),
      blink(other.blink),
      refresh_interval(other.refresh_interval),
      want_alpha(other.want_alpha),
      needed_width(other.needed_width),
      needed_height(other.needed_height),
      backing_x(other.backing_x),
      backing_y(other.backing_y),
      auto_backing(other.auto_backing),
      post_draw(other.post_draw)
{}

RenderTargetDO::~RenderTargetDO()
{
    // Unsubscribing comes first, so that no draw or display-mode event reaches the object while
    // its texture is being torn down.
    events->RemoveEventFlags(Opal::EventListener::kAllEvents);
    DeleteTexture();
}

// The record behind image does not own the texture, so it has to be cleared whenever the texture
// goes; otherwise handles would keep pointing at a deleted object.
void RenderTargetDO::DeleteTexture()
{
    texture.reset();
    if (image.GetInfo() != nullptr)
        image.GetInfo()->Point(nullptr);
}

void RenderTargetDO::ListenFor(uint32_t flags)
{
    events->AddEventFlags(flags);
}

void RenderTargetDO::StopListeningFor(uint32_t flags)
{
    events->RemoveEventFlags(flags);
}

// --- documents

void RenderTargetDO::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "enabled")) {
            enabled = a.AsBool(false);
        } else if (NameIs(attributeName, "debug")) {
            debug = a.AsBool(false);
        } else if (NameIs(attributeName, "blink")) {
            blink = a.AsBool(false);
        } else if (NameIs(attributeName, "want_alpha")) {
            want_alpha = a.AsBool(false);
        } else if (NameIs(attributeName, "backing_scale")) {
            // One number sets both axes. A scale given by the document ends the automatic one, so
            // display-mode changes no longer matter to this object.
            backing_x = backing_y = a.AsFloat(0.0f);
            auto_backing = false;
            StopListeningFor(Opal::EventListener::kDisplayModeEvents);
        } else if (NameIs(attributeName, "refresh_rate")) {
            refresh_interval = RefreshIntervalForRate(a.AsInt(0));
        }
    }
    // Size, scale or alpha may have changed, so the next Init has to go through CreateTexture
    // again.
    state = kTextureNeeded;
    DisplayObject::ParseDOM(node, library);
}

void RenderTargetDO::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("RenderTarget");
    WriteCommonDOM(writer, nameKey);
    // Attributes are written only where they differ from the defaults, which keeps saved documents
    // short.
    if (!enabled)
        writer->WriteAttribute("enabled", false);
    if (debug)
        writer->WriteAttribute("debug", true);
    // The rate read back gives the same interval: 60 / interval.
    if (refresh_interval != 1)
        writer->WriteAttribute("refresh_rate", RefreshRateForInterval(refresh_interval));
    if (!auto_backing && backing_x != 1.0f)
        writer->WriteAttribute("backing_scale", backing_x);
    if (!want_alpha)
        writer->WriteAttribute("want_alpha", false);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// --- texture

void RenderTargetDO::RecomputeBackingScale()
{
    const Opal::Vector2 scale = CurrentBackingScale();
    backing_x = scale.x;
    backing_y = scale.y;
}

// Not a pure test: with automatic scaling it also refreshes backing_x and backing_y, which
// CreateTexture multiplies by right after. Only disabled_by_code blocks here; an object switched
// off by its document may still own a texture.
bool RenderTargetDO::CanCreateTexture()
{
    if (disabled_by_code)
        return false;
    if (auto_backing)
        RecomputeBackingScale();
    return width > 0.0f && height > 0.0f && backing_x > 0.0f && backing_y > 0.0f;
}

bool RenderTargetDO::CreateTexture()
{
    // An object without a size yet is not a failure. The state stays kTextureNeeded, so a later
    // Init tries again once layout has given it a size.
    if (!CanCreateTexture()) {
        state = kTextureNeeded;
        return true;
    }
    // Sizes in texture pixels: a 200 x 100 object at scale 2 needs 400 x 200.
    needed_width = width * backing_x;
    needed_height = height * backing_y;
    --last_refresh;  // the next DrawOverlay acts even within this update
    bool reused = false;
    if (texture != nullptr) {
        if (KGraphic* picture = texture->GetKGraphic()) {
            const float textureWidth = picture->getTextureWidth(0);
            const float textureHeight = picture->getTextureHeight(0);
            // Both sides must be large enough. A 400 x 200 texture serves a need of 300 x 150, but
            // a need of 500 x 100 replaces it although the area is smaller.
            if (textureWidth >= needed_width && textureHeight >= needed_height) {
                if (debug)
                    Opal::LogPrintf("RenderTargetDO::_CreateTexture reused frame! %.0fx%.0f < %.0fx%.0f", needed_width,
                                    needed_height, textureWidth, textureHeight);
                reused = true;
            } else {
                DeleteTexture();
            }
        }
    }
    if (!reused) {
        if (texture != nullptr) {  // a texture without a picture
            state = kNoTexture;
            return false;
        }
        int w = 0;
        int h = 0;
        // State kNoTexture keeps Init from trying again by itself; EvaluateLayout sets
        // kTextureNeeded once more as long as there is no texture.
        if (!TexturePixelSize(needed_width, needed_height, w, h)) {
            state = kNoTexture;
            return false;
        }
        KRenderSystem* device = Opal::GetAppServices() != nullptr ? Opal::GetAppServices()->GetRenderSystem() : nullptr;
        texture = std::make_unique<Opal::RenderTexture>(device);
        // Keeps the handle given out by GetImage in step with the new texture.
        image.GetInfo()->Point(texture.get());
        texture->alpha = want_alpha;
        (void)texture->Create(w, h);  // a failure is logged; the children are then drawn directly
        if (debug)
            Opal::LogPrintf("RenderTargetDO::_CreateTexture New Frame: %.0fx%.0f", needed_width, needed_height);
    }
    // A reused texture that still has a picture stays on show, stretched over the new rectangle,
    // until DrawOverlay renders it again. With no content size, the state asks DrawOverlay for a
    // first render.
    if (HasTextureContent()) {
        state = kContentReady;
    } else {
        content_width = content_height = 0.0f;
        state = kContentNeeded;
    }
    return true;
}

void RenderTargetDO::SetDisabled(bool disable)
{
    enabled = !disable;
    // Enabling clears this flag before Init, because CanCreateTexture refuses while it is set. It
    // also sets enabled, so it overrides enabled="false" from a document.
    disabled_by_code = disable;
    if (!disable) {
        state = kTextureNeeded;
        Init();
        return;
    }
    StopListeningFor(Opal::EventListener::kDrawEvents | Opal::EventListener::kDisplayModeEvents);
    content_width = content_height = 0.0f;
    // Not kTextureNeeded, so an Init that happens while the object is off does not try to build a
    // texture.
    state = kContentNeeded;
    DeleteTexture();
}

Opal::RectF RenderTargetDO::GetTextureRect() const
{
    return Opal::RectF(0.0f, 0.0f, content_width, content_height);
}

// --- drawing

void RenderTargetDO::RenderChildrenDirectly(Opal::Graphics* graphics)
{
    // While the flag is set, Draw returns at once, so the cached picture is not put on top of the
    // children drawn here. The hook runs after the flag is cleared, as it does on the texture
    // path.
    drawing_children = true;
    DisplayObject::Render(graphics);
    drawing_children = false;
    if (post_draw)
        post_draw(graphics);
}

void RenderTargetDO::Render(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const bool usable = enabled && texture != nullptr && texture->HasValidTexture() && !Bypassed();
    if (usable) {
        // Applies to the texture path only, and also skips the post-draw hook and the debug
        // outline.
        if (!visible || alpha < 0.001f)
            return;
        if (state == kContentReady && HasTextureContent()) {
            // Clip and draw state are set for the texture alone, and PopState removes them before
            // the hook runs.
            graphics->PushState();
            const Opal::RectF clip = GetWorldClipRect();
            graphics->ClipRect(clip.x, clip.y, clip.width, clip.height);
            ApplyOwnDrawState(graphics);
            Draw(graphics);
            graphics->PopState();
            if (post_draw)
                post_draw(graphics);
        } else {
            RenderChildrenDirectly(graphics);
        }
    } else {
        RenderChildrenDirectly(graphics);
        // The old picture is dropped while the texture cannot be used, including the bypassed half
        // of a blink, so the texture path resumes only after DrawOverlay has rendered afresh.
        if (enabled) {
            content_width = content_height = 0.0f;
            state = kContentNeeded;
        }
    }
    if (debug) {
        graphics->PushState();
        // Yellow means switched off, green that the texture is usable, red that it is not. Green
        // can also appear while the children are drawn directly because the content is still
        // missing.
        graphics->SetColor(!enabled ? Opal::Color(1.0f, 1.0f, 0.0f, 1.0f)
                           : usable ? Opal::Color(0.0f, 1.0f, 0.0f, 1.0f)
                                    : Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        Opal::Polygon outline;
        // One polyline draws the four sides and both diagonals; it runs along the right side a
        // second time to get from one diagonal to the other.
        outline.points = {{0.0f, 0.0f}, {width, 0.0f},   {width, height}, {0.0f, height},
                          {0.0f, 0.0f}, {width, height}, {width, 0.0f},   {0.0f, height}};
        graphics->DrawPolyline(outline);
        graphics->PopState();
    }
}

void RenderTargetDO::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr || drawing_children || state != kContentReady || !enabled || texture == nullptr ||
        !texture->HasValidTexture())
        return;
    const bool filter = graphics->linearFilter;
    // Linear filtering is used only with a scale fixed by the document. The previous setting is
    // put back afterwards for whatever is drawn next.
    graphics->SetLinearFilter(!auto_backing);
    graphics->DrawImageStretched(texture.get(), Opal::RectF(0.0f, 0.0f, content_width, content_height),
                                 Opal::RectF(0.0f, 0.0f, width, height));
    graphics->SetLinearFilter(filter);
    if (KGraphic* picture = texture->GetKGraphic())
        picture->setTextureScale(backing_x, backing_y);
}

void RenderTargetDO::DrawOverlay(Opal::Graphics*)
{
    // Allows one pass per value of update_counter, however many draw events arrive between two
    // updates. The value is noted before the texture checks, so a pass that finds no valid texture
    // also counts.
    if (update_counter == last_refresh)
        return;
    last_refresh = update_counter;
    if (texture == nullptr || !texture->HasValidTexture())
        return;
    if (!texture->NeedsRedraw() && state != kContentNeeded)
        return;
    texture->ClearOnNextBegin();
    // A disabled object only opens and closes a render context, which carries out the requested
    // clear without drawing children.
    if (enabled)
        RenderToTexture();
    else
        Opal::AutoRTTContext cleared(texture.get());
}

void RenderTargetDO::RenderToTexture()
{
    if (Bypassed()) {
        Opal::AutoRTTContext cleared(texture.get());
        return;
    }
    // Keeps Draw from showing the texture while that same texture is the render target.
    drawing_children = true;
    DrawChildrenIntoTexture(*this, texture.get(), backing_x, backing_y);
    drawing_children = false;
    state = kContentReady;
    // Records only the part just filled. An object of 200 x 100 at scale 2 gives 400 x 200 even if
    // the reused texture is larger.
    content_width = width * backing_x;
    content_height = height * backing_y;
}

// --- life

void RenderTargetDO::OnUpdate(float dt)
{
    DisplayObject::OnUpdate(dt);
    if (!enabled)
        return;
    // Tested before the counter moves, so an interval of 3 marks the texture at counts 0, 3 and 6.
    // An interval of 0 turns timed refreshes off, and the first test also guards the modulo
    // against a zero divisor.
    if (refresh_interval > 0 && texture != nullptr && update_counter % refresh_interval == 0)
        texture->SetDirty();
    ++update_counter;
}

void RenderTargetDO::EvaluateLayout(bool recursive)
{
    const float oldWidth = width;
    const float oldHeight = height;
    DisplayObject::EvaluateLayout(recursive);
    if (!enabled)
        return;
    // The null test is needed because Render can set kContentNeeded without a texture, and Init
    // acts only on kTextureNeeded.
    if (texture == nullptr || width != oldWidth || height != oldHeight)
        state = kTextureNeeded;
    // Checked before Init, so that a changed size and a changed scale are handled by a single
    // CreateTexture.
    DisplayModeChanged();
    Init();
}

void RenderTargetDO::DisplayModeChanged()
{
    if (!auto_backing)
        return;
    const float oldX = backing_x;
    const float oldY = backing_y;
    RecomputeBackingScale();
    // Only marks the texture as outdated; the next Init builds it. Called from a display-mode
    // event, this leaves the current texture in place until then.
    if (backing_x != oldX || backing_y != oldY)
        state = kTextureNeeded;
}

void RenderTargetDO::Init()
{
    ListenFor(Opal::EventListener::kDrawEvents | (auto_backing ? Opal::EventListener::kDisplayModeEvents : 0u));
    if (state == kTextureNeeded)
        (void)CreateTexture();
    // Restarts the refresh and blink cycles, so this also happens at every layout pass of an
    // enabled object.
    update_counter = 0;
}

void RenderTargetDO::OnCloned(const DisplayObject* source)
{
    DisplayObject::OnCloned(source);
    content_width = content_height = 0.0f;
    update_counter = 0;
    // Differs from the counter's 0, so the first DrawOverlay after cloning is not skipped as
    // already done.
    last_refresh = -1;
    if (auto_backing)
        RecomputeBackingScale();
    state = kTextureNeeded;
}

}  // namespace OpalAnimation
