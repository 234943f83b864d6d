/*
 * Draws a subtree through a shader by way of an off-screen texture, and falls back to drawing the
 * children directly whenever texture or program is not usable. Init picks one of two policies, an
 * own texture or one borrowed from a render target, and the remaining code reaches the texture
 * operations through that policy. OnUpdate marks the texture dirty; Render shows the picture it
 * already holds and only afterwards lets the policy refresh it, so an own picture comes from an
 * earlier draw. content_ready links these steps: it says whether there is a picture to show in
 * place of the children.
 */
#include "sources/opal/Animation/render/PostVFX.h"

#include <cmath>

#include "engine/math/Polygon.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/Animation/render/TextureRendering.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

// Both tables must fill all four entries, because callers go through policy without testing for
// null. The shared set has empty release and markDirty functions, since the render target owns
// that texture.
const PostVFX::TexturePolicy PostVFX::kOwnTexture = {&PostVFX::CreateOwnTexture, &PostVFX::RenderOwnTexture,
                                                     &PostVFX::ReleaseOwnTexture, &PostVFX::MarkOwnTextureDirty};
const PostVFX::TexturePolicy PostVFX::kSharedTexture = {&PostVFX::PickUpSharedTexture, &PostVFX::SharedAfterDraw,
                                                        &PostVFX::ReleaseSharedTexture,
                                                        &PostVFX::MarkSharedTextureDirty};

PostVFX::PostVFX() : events(std::make_unique<Events>(this))
{
    AddTypeName("PostVFX");
    RecomputeBackingScale();
}

// The copy needs a listener of its own, because Events keeps a plain pointer to its owner.
// own_texture is left empty, and OnCloned clears the copied content_ready and update_counter.
PostVFX::PostVFX(const PostVFX& other)
    : ShaderProgram(other),
      events(std::make_unique<Events>(this)),
      policy(other.policy),
      shared_image(other.shared_image),
      rtt_enabled(other.rtt_enabled),
      content_ready(other.content_ready),
      debug_draw(other.debug_draw),
      refresh_interval(other.refresh_interval),
      update_counter(other.update_counter),
      backing_x(other.backing_x),
      backing_y(other.backing_y),
      use_rtt(other.use_rtt)
{}

PostVFX::~PostVFX()
{
    // The listener is taken off first, so no display-mode event is delivered to an object whose
    // texture is already released.
    events->RemoveEventFlags(Opal::EventListener::kAllEvents);
    (this->*policy->release)();
}

// --- documents

void PostVFX::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    // One loop serves both classes: attributes not claimed here go on to ParseShaderAttribute.
    // That includes time_random when its value is false.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "rtt_enabled"))
            rtt_enabled = a.AsBool(false);
        else if (NameIs(attributeName, "use_rtt"))
            use_rtt = a.GetValue();
        else if (NameIs(attributeName, "debug_draw"))
            debug_draw = a.AsBool(false);
        else if (NameIs(attributeName, "rtt_refresh_rate"))
            refresh_interval = RefreshIntervalForRate(a.AsInt(0));
        else if (NameIs(attributeName, "shader_disabled"))
            disabled = a.AsBool(false);
        else if (NameIs(attributeName, "time_random") && a.AsBool(false))
            shader_time = Opal::OpalRandFloat(100.0f);
        else
            (void)ParseShaderAttribute(attributeName, a, library);
    }
}

void PostVFX::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("PostVFX");
    WriteCommonDOM(writer, nameKey);
    // These attributes are written only when they differ from the member defaults, so a reader
    // starting from a fresh object ends up with the same values.
    if (!rtt_enabled)
        writer->WriteAttribute("rtt_enabled", false);
    if (!use_rtt.empty())
        writer->WriteAttribute("use_rtt", use_rtt.c_str());
    if (debug_draw)
        writer->WriteAttribute("debug_draw", true);
    if (refresh_interval != 1)
        writer->WriteAttribute("rtt_refresh_rate", RefreshRateForInterval(refresh_interval));
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// --- texture policies

Opal::RenderTexture* PostVFX::GetTexture() const
{
    // The cast gives null both for an empty handle and for an image that is not a render texture,
    // so callers have just one case to test.
    if (policy == &kSharedTexture)
        return dynamic_cast<Opal::RenderTexture*>(shared_image.Get());
    return own_texture.get();
}

bool PostVFX::TextureUsable() const
{
    Opal::RenderTexture* texture = GetTexture();
    return texture != nullptr && texture->HasValidTexture();
}

void PostVFX::SetupTexturePolicy()
{
    DisplayObject* parent = GetParent();
    if (!use_rtt.empty() && parent != nullptr) {
        DisplayObject* found = parent->FindChild(use_rtt.c_str());
        if (found != nullptr && found->IsA("RenderTarget")) {
            if (auto* target = dynamic_cast<RenderTargetDO*>(found)) {
                // The handle is taken before the old policy's release runs, and policy changes
                // only after it, so an own texture made earlier is freed by the function that
                // belongs to it. When no matching render target is found, the code below falls
                // back to an own texture.
                shared_image = target->GetImage();
                (this->*policy->release)();
                policy = &kSharedTexture;
                return;
            }
        }
    }
    shared_image = {};
    policy = &kOwnTexture;
}

void PostVFX::CreateOwnTexture()
{
    // The size needed is in texture pixels, and a texture that is large enough is kept. At scale
    // 2, an object of 100 x 50 needs 200 x 100, so a 256 x 128 texture stays, with its picture; at
    // a width of 150 it needs 300 and a new texture is made. Shrinking therefore never reallocates
    // while the texture's KGraphic exists.
    const float neededWidth = backing_x * width;
    const float neededHeight = backing_y * height;
    if (own_texture != nullptr) {
        if (KGraphic* picture = own_texture->GetKGraphic()) {
            const float textureWidth = picture->getTextureWidth(0);
            const float textureHeight = picture->getTextureHeight(0);
            if (neededWidth <= textureWidth && neededHeight <= textureHeight) {
                if (debug_draw)
                    Opal::LogPrintf("PostVFX::_CreateTexture reused frame! %.0fx%.0f < %.0fx%.0f", neededWidth,
                                    neededHeight, textureWidth, textureHeight);
                return;
            }
        }
    }
    own_texture.reset();
    // A new texture holds nothing yet: the children are drawn directly until
    // it has been rendered.
    content_ready = false;
    int w = 0;
    int h = 0;
    // Without a usable pixel size own_texture stays null, TextureUsable answers false and Render
    // draws the children directly.
    if (!TexturePixelSize(neededWidth, neededHeight, w, h))
        return;
    own_texture = std::make_unique<Opal::RenderTexture>(Opal::GetAppRenderSystem());
    own_texture->alpha = false;
    (void)own_texture->Create(w, h);  // a failure is logged; the children are then drawn directly
    if (debug_draw)
        Opal::LogPrintf("PostVFX::_CreateTexture New Frame: %.0fx%.0f", neededWidth, neededHeight);
}

void PostVFX::RenderOwnTexture()
{
    if (own_texture == nullptr || !own_texture->NeedsRedraw())
        return;
    own_texture->ClearOnNextBegin();
    // While this is set Draw returns at once, which keeps the object from drawing its texture into
    // that same texture.
    rendering_into_texture = true;
    DrawChildrenIntoTexture(*this, own_texture.get(), backing_x, backing_y);
    rendering_into_texture = false;
    content_ready = true;
    if (KGraphic* picture = own_texture->GetKGraphic())
        picture->setTextureScale(backing_x, backing_y);
}

void PostVFX::ReleaseOwnTexture()
{
    own_texture.reset();
}

void PostVFX::MarkOwnTextureDirty()
{
    if (own_texture != nullptr)
        own_texture->SetDirty();
}

void PostVFX::PickUpSharedTexture()
{
    // There is nothing to create for a borrowed texture; this only notes whether the render target
    // has one at present. SharedAfterDraw asks again after each draw, because that can change.
    content_ready = GetTexture() != nullptr;
}

void PostVFX::SharedAfterDraw()
{
    rendering_into_texture = false;
    content_ready = GetTexture() != nullptr;
}

void PostVFX::ReleaseSharedTexture() {}

void PostVFX::MarkSharedTextureDirty() {}

// --- drawing

void PostVFX::Render(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const bool effectOn =
        rtt_enabled && !disabled && FlashGateOpen() && TextureUsable() && program != nullptr && program->isLoaded();
    if (!effectOn) {
        // The children directly; Draw adds only the debug outline.
        const bool wasEnabled = rtt_enabled;
        // Switched off just for this call, so that Draw leaves the texture out, then restored so
        // the user's setting survives. The policy's afterDraw is not reached on this path, so the
        // texture is not refreshed either.
        rtt_enabled = false;
        DisplayObject::Render(graphics);
        rtt_enabled = wasEnabled;
        return;
    }
    // A new own texture takes two draws to appear: the first draws the children and then fills the
    // texture in afterDraw, the second shows it through the shader. An invisible or almost
    // transparent object returns before afterDraw, so a dirty texture waits until the object is
    // seen again.
    if (content_ready) {
        if (!visible || alpha < 0.001f)
            return;
        RenderThroughShader(graphics);
    } else {
        DisplayObject::Render(graphics);
    }
    (this->*policy->afterDraw)();
}

void PostVFX::RenderThroughShader(Opal::Graphics* graphics)
{
    // This path replaces DisplayObject::Render, so clipping and the object's own draw state have
    // to be applied here. Children are not visited, as they are already in the picture. The shader
    // ends before the state is popped, in reverse order of their start.
    graphics->PushState();
    const Opal::RectF clip = GetWorldClipRect();
    graphics->ClipRect(clip.x, clip.y, clip.width, clip.height);
    ApplyOwnDrawState(graphics);
    PrepareUniforms(graphics);
    BindTextures(graphics);
    graphics->SetShader(program.get());
    Draw(graphics);
    graphics->EndShader(program.get());
    graphics->PopState();
}

void PostVFX::Draw(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "post effects draw on the update thread only");
    // The source rectangle below covers just the part in use, as the texture may be larger than
    // the object needs: at scale 2 an object 100 wide reads 200 texels and draws them over 100
    // units.
    if (graphics == nullptr || rendering_into_texture)
        return;
    // Only a rendered picture is shown: a texture not rendered yet holds
    // nothing worth covering the children with.
    if (rtt_enabled && content_ready && TextureUsable())
        graphics->DrawImageStretched(GetTexture(), Opal::RectF(0.0f, 0.0f, backing_x * width, backing_y * height),
                                     Opal::RectF(0.0f, 0.0f, width, height));
    if (debug_draw)
        DrawDebugOutline(graphics);
}

void PostVFX::DrawDebugOutline(Opal::Graphics* graphics)
{
    const bool programLoaded = program != nullptr && program->isLoaded();
    graphics->PushState();
    // Red means no usable texture or no loaded program, yellow that the effect is off, green that
    // it is active. Yellow also shows in the closed phase of the flash, because Render has cleared
    // rtt_enabled by then.
    graphics->SetColor(!TextureUsable() || !programLoaded ? Opal::Color(1.0f, 0.0f, 0.0f, 1.0f)
                       : !rtt_enabled || disabled         ? Opal::Color(1.0f, 1.0f, 0.0f, 1.0f)
                                                          : Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
    Opal::Polygon outline;
    // A single line of eight points draws the box and both diagonals; the right edge is passed
    // twice to get from one diagonal to the other.
    outline.points = {{0.0f, 0.0f}, {width, 0.0f},   {width, height}, {0.0f, height},
                      {0.0f, 0.0f}, {width, height}, {width, 0.0f},   {0.0f, height}};
    graphics->DrawPolyline(outline);
    graphics->PopState();
}

// --- life

void PostVFX::RecomputeBackingScale()
{
    const Opal::Vector2 scale = CurrentBackingScale();
    backing_x = scale.x;
    backing_y = scale.y;
}

void PostVFX::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "post effects update on the update thread only");
    ShaderProgram::OnUpdate(dt);
    if (!rtt_enabled)
        return;
    // With an interval of 3 the texture is marked at counts 0, 3 and 6. An interval of 0 turns the
    // periodic marking off, and testing it first avoids a division by zero. The count stands still
    // while rtt_enabled is off.
    if (refresh_interval > 0 && GetTexture() != nullptr && update_counter % refresh_interval == 0)
        (this->*policy->markDirty)();
    ++update_counter;
}

void PostVFX::SetDisabled(bool value)
{
    // Compared before the base call, which may change the flag. A real change drops the old
    // picture, so after enabling the children are drawn directly until the texture is filled
    // again.
    if (value != disabled)
        content_ready = false;
    ShaderProgram::SetDisabled(value);
    // This overwrites whatever value rtt_enabled had, including one read from a document.
    rtt_enabled = !value;
    if (!value && TextureUsable() && program != nullptr && program->isLoaded())
        (this->*policy->markDirty)();
}

void PostVFX::Init()
{
    events->AddEventFlags(Opal::EventListener::kDisplayModeEvents);
    ShaderProgram::Init();
    // The policy has to be settled before create is called through it. If the object has no size
    // yet, creation is left to EvaluateLayout.
    SetupTexturePolicy();
    RecomputeBackingScale();
    if (GetTexture() == nullptr && width > 0.0f && height > 0.0f)
        (this->*policy->create)();
}

void PostVFX::EvaluateLayout(bool recursive)
{
    // Saved before the base call, since the layout may change them. A smaller size also calls
    // create, which then keeps an own texture that still fits.
    const float oldWidth = width;
    const float oldHeight = height;
    ShaderProgram::EvaluateLayout(recursive);
    if (!initialised || width <= 0.0f || height <= 0.0f)
        return;
    if (GetTexture() == nullptr || width != oldWidth || height != oldHeight)
        (this->*policy->create)();
}

void PostVFX::DisplayModeChanged()
{
    // The new scale must be known before create, which multiplies it into the pixel size.
    RecomputeBackingScale();
    (this->*policy->create)();
    EvaluateLayout(true);
}

void PostVFX::OnCloned(const DisplayObject* source)
{
    ShaderProgram::OnCloned(source);
    own_texture.reset();
    content_ready = false;
    // Back at 0, the count makes the first update with a texture and rtt_enabled on mark it dirty,
    // whatever positive interval is set.
    update_counter = 0;
}

}  // namespace OpalAnimation
