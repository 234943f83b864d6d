/*
 * Draws its children, or the picture of a render target beside it, blurred in two passes through
 * textures. The source goes into the intermediate texture, the vertical pass takes it into the
 * output texture, and the horizontal pass draws the output to the screen. After Init, Render
 * advances one step per call and draws plainly meanwhile, so the third call is the first blurred
 * one. From then on an update asks for a new capture, which Render makes after drawing, for the
 * next call to show. When a shader or texture is lacking, drawing falls back to the plain
 * children.
 */
#include "game/windows/BlurVFX.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/files/KResource.h"
#include "engine/math/Polygon.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/system/VeltraAssert.h"
#include "game/controls/AttributeNames.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/Animation/render/TextureRendering.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr const char* kDefaultPath = "shaders/blur";

bool ReadText(const std::string& path, std::string& text)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!KResource::loadFile(path.c_str(), &data, &size))
        return false;
    // Taken by size, so the file needs no terminating zero. The buffer is the caller's to free,
    // hence the delete[].
    text.assign(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return true;
}

bool SameAscii(const char* a, const char* b)
{
    return KString::compareNoCaseAscii(a, b) == 0;
}

// Hands a pass the part of its source texture that was drawn (`area`, in
// texture pixels) as texture coordinates half a texel in from its edges
// ("uTexBounds": left, top, right, bottom). The pass clamps its taps into
// it: a render texture is rounded up in size, and taps that reached its
// unused rows and columns would darken the blurred picture's edges.
void SetTapBounds(KShaderProgram* pass, Opal::Image* source, const Opal::RectF& area)
{
    KGraphic* picture = source != nullptr ? source->GetKGraphic() : nullptr;
    if (pass == nullptr || picture == nullptr || !pass->hasUniform("uTexBounds"))
        return;
    // For an area of 100 x 50 at the origin of a 128 x 64 texture, the bounds run from 0.5 / 128
    // to 99.5 / 128 across and from 0.5 / 64 to 49.5 / 64 down.
    const float w = picture->getTextureWidth(0);
    const float h = picture->getTextureHeight(0);
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    (void)pass->setUniformVec4f("uTexBounds", (area.x + 0.5f) / w, (area.y + 0.5f) / h,
                                (area.x + area.width - 0.5f) / w, (area.y + area.height - 0.5f) / h);
}

}  // namespace

BlurVFX::BlurVFX() : m_events(std::make_unique<Events>(this))
{
    AddTypeName("BlurVFX");
}

// Takes over the settings but no passes or textures, and makes its own listener, because an Events
// object is tied to the blur it was made for.
BlurVFX::BlurVFX(const BlurVFX& other)
    : OpalAnimation::ShaderProgram(other),
      m_events(std::make_unique<Events>(this)),
      m_active(other.m_active),
      m_debugDraw(other.m_debugDraw),
      m_useRtt(other.m_useRtt)
{}

BlurVFX::~BlurVFX()
{
    // Events are switched off first, so that none arrives while the blur is being taken apart.
    m_events->RemoveEventFlags(Opal::EventListener::kAllEvents);
    ReleaseIntermediate();
}

// ---- documents

void BlurVFX::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // Calls DisplayObject's parser directly, past ShaderProgram, so "path", "disabled" and
    // "debug_flash" have to be read here.
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "path"))
            path = library != nullptr ? library->ResolvePath(a.GetValue()) : a.GetValue();
        else if (NameIs(attributeName, "disabled"))
            disabled = a.AsBool(false);
        else if (NameIs(attributeName, "debug_flash"))
            debug_flash = a.AsBool(false);
        else if (NameIs(attributeName, "debug_draw"))
            m_debugDraw = a.AsBool(false);
        else if (NameIs(attributeName, "use_rtt"))
            m_useRtt = a.GetValue();
    });
}

void BlurVFX::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("BlurVFX");
    WriteCommonDOM(writer, nameKey);
    // Attributes are written only where they differ from an empty or false value. An empty path
    // that Setup has filled in is written as the default one.
    if (!path.empty())
        writer->WriteAttribute("path", path.c_str());
    if (m_debugDraw)
        writer->WriteAttribute("debug_draw", true);
    if (!m_useRtt.empty())
        writer->WriteAttribute("use_rtt", m_useRtt.c_str());
    if (disabled)
        writer->WriteAttribute("disabled", true);
    if (debug_flash)
        writer->WriteAttribute("debug_flash", true);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// ---- set-up

std::unique_ptr<KShaderProgram> BlurVFX::LoadPass(const char* suffix, const char* which)
{
    // Without a device there is nothing to compile with. Like a failed load, this disables the
    // blur, and Render then draws the children plainly.
    KRenderSystem* device = Opal::GetAppRenderSystem();
    std::unique_ptr<KShaderProgram> pass(device != nullptr ? device->createShaderProgram() : nullptr);
    if (pass == nullptr) {
        disabled = true;
        return nullptr;
    }
    // The texts are read here: a back end that falls back to its built-in
    // shader for a missing file would pass a missing blur as loaded.
    const std::string folder = std::string(path.c_str()) + suffix;
    std::string vertex;
    std::string pixel;
    // With the default path and the suffix "/blur_h", the texts come from
    // "shaders/blur/blur_h/glsl.vertex" and "shaders/blur/blur_h/glsl.pixel".
    if (!ReadText(folder + "/glsl.vertex", vertex) || !ReadText(folder + "/glsl.pixel", pixel) ||
        !pass->loadShaderProgramStr(vertex.c_str(), pixel.c_str())) {
        disabled = true;
        Opal::LogPrintf("ERROR: BlurVFX Cannot find %s shader @ %s", which, folder.c_str());
        return nullptr;
    }
    return pass;
}

void BlurVFX::Setup(int requested)
{
    // Passes and textures are made only on the way out of kNotSetUp; without a size the state
    // stays there, so a later call can try again. Later calls just change the state: kSetUp
    // restarts the steps from the capture, kRunning leaves them as they are.
    if (m_state == kNotSetUp) {
        if (width <= 0.0f || height <= 0.0f)
            return;
        if (path.empty())
            path = kDefaultPath;
        if (m_horizontal == nullptr) {
            m_horizontal = LoadPass("/blur_h", "Horizontal");
            // The shader texts come from files and may lack a uniform, so it is looked up first.
            // The start values, here and below, are those of "percent" 0: no blur amount and a
            // dessatAmount of 1.
            if (m_horizontal != nullptr && m_horizontal->hasUniform("blurAmount"))
                (void)m_horizontal->setUniformFloat("blurAmount", 0.0f);
        }
        if (m_vertical == nullptr) {
            m_vertical = LoadPass("/blur_v", "Vertical");
            if (m_vertical != nullptr) {
                if (m_vertical->hasUniform("blurAmount"))
                    (void)m_vertical->setUniformFloat("blurAmount", 0.0f);
                if (m_vertical->hasUniform("dessatAmount"))
                    (void)m_vertical->setUniformFloat("dessatAmount", 1.0f);
            }
        }
        if (m_intermediate == nullptr)
            CreateIntermediate();
        int w = 0;
        int h = 0;
        // If the size is unusable or Create fails, m_output stays null, which ResourcesMissing
        // reports.
        if (m_output == nullptr && OpalAnimation::TexturePixelSize(width, height, w, h)) {
            auto output = std::make_unique<Opal::RenderTexture>(Opal::GetAppRenderSystem());
            if (output->Create(w, h))
                m_output = std::move(output);
        }
    }
    m_state = requested;
    if (m_state == kSetUp) {
        // Both wishes are set here because OnUpdate raises them only in kRunning; without them the
        // first capture would not start.
        m_stepsDone = 0;
        m_captureWanted = true;
        m_blurWanted = true;
        m_frames = 0;
    }
}

void BlurVFX::Init()
{
    if (m_state != kNotSetUp || width <= 0.0f || height <= 0.0f)
        return;
    // Bound before Setup, since the target decides both the size the output is made in and whether
    // the intermediate texture is borrowed or owned.
    BindRenderTarget();
    Setup(kSetUp);
    m_events->AddEventFlags(Opal::EventListener::kDisplayModeEvents);
}

void BlurVFX::DisplayModeChanged()
{
    EvaluateLayout(true);
    Setup(kSetUp);
}

void BlurVFX::BindRenderTarget()
{
    OpalAnimation::DisplayObject* parentObject = GetParent();
    // The name is searched from the parent, so the target can be a sibling of the blur.
    OpalAnimation::DisplayObject* found =
        !m_useRtt.empty() && parentObject != nullptr ? parentObject->FindChild(m_useRtt.c_str()) : nullptr;
    auto* target =
        found != nullptr && found->IsA("RenderTarget") ? dynamic_cast<OpalAnimation::RenderTargetDO*>(found) : nullptr;
    // With no target the blur captures its own children, into a texture CreateIntermediate makes.
    if (target == nullptr) {
        ReleaseIntermediate();
        m_renderTarget.reset();
        m_borrowed = false;
        return;
    }
    ReleaseIntermediate();
    m_borrowed = true;
    m_sourceImage = target->GetImage();
    // The target is held weakly: the blur does not keep it alive and notices in RefreshSource when
    // it has gone. Place, size and layout are copied so that the blurred picture covers the
    // target.
    m_renderTarget = target->GetWeakRef();
    SetPosition(target->GetPosition(true), true);
    SetWidth(target->GetWidth());
    SetHeight(target->GetHeight());
    SetLayout(target->GetLayout());
}

// ---- texture strategies

void BlurVFX::CreateIntermediate()
{
    if (m_borrowed) {
        RefreshSource();
        return;
    }
    int w = 0;
    int h = 0;
    if (!OpalAnimation::TexturePixelSize(width, height, w, h))
        return;
    auto texture = std::make_unique<Opal::RenderTexture>(Opal::GetAppRenderSystem());
    if (texture->Create(w, h)) {
        m_ownIntermediate = std::move(texture);
        m_intermediate = m_ownIntermediate.get();
    }
}

void BlurVFX::RefreshSource()
{
    if (!m_borrowed)
        return;
    // Fetched anew because the target may have gone or changed its image. A lost target, or an
    // image that is not a render texture, leaves m_intermediate null and so leads to plain
    // drawing. m_sourceImage holds the image that the raw pointer refers to.
    auto target = std::dynamic_pointer_cast<OpalAnimation::RenderTargetDO>(m_renderTarget.lock());
    m_sourceImage = target != nullptr ? target->GetImage() : Opal::SharedItem<Opal::Image>();
    m_intermediate = dynamic_cast<Opal::RenderTexture*>(m_sourceImage.Get());
}

void BlurVFX::CaptureSource()
{
    if (m_borrowed) {
        RefreshSource();
    } else if (m_intermediate != nullptr) {
        m_intermediate->ClearOnNextBegin();
        Opal::AutoRTTContext into(m_intermediate);
        // Scales from the blur's own units to texture pixels: with a width of 400 and a texture
        // 200 wide the factor is 0.5, and a child at x 100 lands on pixel 50.
        Opal::Graphics g(Opal::Transform(0.0f, 0.0f, static_cast<float>(m_intermediate->GetWidth()) / width,
                                         static_cast<float>(m_intermediate->GetHeight()) / height));
        g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        g.PushState();
        DrawChildren(&g, true);
        g.PopState();
        g.PushState();
        DrawChildren(&g, false);
        g.PopState();
    }
    m_captureWanted = false;
    // Moves 0 on to 1, but leaves 2 alone, so a capture while running does not send Render back to
    // the plain start-up steps.
    m_stepsDone = std::max(m_stepsDone, 1);
}

void BlurVFX::ReleaseIntermediate()
{
    // m_intermediate may point into the owned texture or the borrowed image, so it is cleared
    // together with both.
    m_ownIntermediate.reset();
    m_intermediate = nullptr;
    m_sourceImage = {};
}

void BlurVFX::InvalidateIntermediate()
{
    // A borrowed texture is left alone: it holds the target's picture, which the blur does not
    // draw itself.
    if (!m_borrowed && m_intermediate != nullptr)
        m_intermediate->ClearOnNextBegin();
}

void BlurVFX::RunVerticalPass()
{
    if (m_output == nullptr || m_intermediate == nullptr)
        return;
    Opal::AutoRTTContext into(m_output.get());
    Opal::Graphics g(true);
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    Opal::RectF source(0.0f, 0.0f, static_cast<float>(m_intermediate->GetWidth()),
                       static_cast<float>(m_intermediate->GetHeight()));
    // A borrowed target may fill just part of its texture, so its own rectangle is used. For an
    // owned texture m_renderTarget is empty and the whole texture is the source.
    if (auto target = std::dynamic_pointer_cast<OpalAnimation::RenderTargetDO>(m_renderTarget.lock()))
        source = target->GetTextureRect();
    SetTapBounds(m_vertical.get(), m_intermediate, source);
    g.SetShader(m_vertical.get());
    g.DrawImageStretched(
        m_intermediate, source,
        Opal::RectF(0.0f, 0.0f, static_cast<float>(m_output->GetWidth()), static_cast<float>(m_output->GetHeight())));
    g.EndShader(m_vertical.get());
    m_blurWanted = false;
    // From here on Render shows the output instead of the plain children.
    m_stepsDone = 2;
}

bool BlurVFX::ResourcesMissing()
{
    // Validity is asked anew at each call, so a texture that loses its contents later also turns
    // the blur off until it is valid again.
    auto passBroken = [](KShaderProgram* pass) { return pass == nullptr || !pass->isLoaded(); };
    return passBroken(m_horizontal.get()) || passBroken(m_vertical.get()) || m_intermediate == nullptr ||
           m_output == nullptr || !m_intermediate->HasValidTexture() || !m_output->HasValidTexture();
}

// ---- drawing

void BlurVFX::DrawPlainly(Opal::Graphics* graphics)
{
    // m_active is cleared for the call so that Draw, if the base class's Render comes to it,
    // leaves out the blurred picture. The old value is put back afterwards, as this is no real
    // switch-off.
    const bool wasActive = m_active;
    m_active = false;
    OpalAnimation::DisplayObject::Render(graphics);
    m_active = wasActive;
}

void BlurVFX::Render(Opal::Graphics* graphics)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the blur records its drawing on the update thread only");
    if (graphics == nullptr)
        return;
    // Comes before the checks, because ResourcesMissing looks at the m_intermediate that is set
    // here.
    RefreshSource();
    if (!m_active || disabled || !FlashGateOpen() || ResourcesMissing() || m_state == kNotSetUp) {
        DrawPlainly(graphics);
        return;
    }
    if (m_stepsDone < 2) {
        DrawPlainly(graphics);
    } else {
        if (m_state == kSetUp) {
            Setup(kRunning);
            // Once per switch-on: the log shows which screens really blur.
            Opal::LogPrintf("BlurVFX: '%s' draws blurred", GetName().c_str());
        }
        // A hidden blur returns before the capture below, so it spends no passes; the wish for a
        // capture stays set until it shows again.
        if (!visible || alpha < 0.001f)
            return;
        graphics->PushState();
        const Opal::RectF clip = GetWorldClipRect();
        graphics->ClipRect(clip.x, clip.y, clip.width, clip.height);
        ApplyOwnDrawState(graphics);
        // The horizontal pass reads the output texture, which the vertical pass filled to its full
        // width and height, so the bounds span all of it.
        SetTapBounds(m_horizontal.get(), m_output.get(),
                     Opal::RectF(0.0f, 0.0f, static_cast<float>(m_output->GetWidth()),
                                 static_cast<float>(m_output->GetHeight())));
        graphics->SetShader(m_horizontal.get());
        Draw(graphics);
        graphics->EndShader(m_horizontal.get());
        graphics->PopState();
    }
    // The start-up is spread over calls: one captures, the next runs the vertical pass, the one
    // after shows the result.
    if (m_stepsDone == 0) {
        if (m_intermediate != nullptr && m_captureWanted) {
            CaptureSource();
            m_blurWanted = true;
        }
    } else if (m_stepsDone == 1) {
        if (m_output != nullptr && m_blurWanted) {
            m_output->ClearOnNextBegin();
            RunVerticalPass();
        }
    } else if (m_output != nullptr && m_intermediate != nullptr && m_captureWanted) {
        // The output was drawn above before it is overwritten here, so the picture on screen is
        // one capture behind. Calls to Render with no update in between find m_captureWanted false
        // and reuse the output.
        CaptureSource();
        m_output->ClearOnNextBegin();
        RunVerticalPass();
    }
}

void BlurVFX::Draw(Opal::Graphics* graphics)
{
    // Repeats the conditions of Render, since Draw can also be reached while DrawPlainly has
    // m_active cleared.
    if (m_active && !disabled && !ResourcesMissing() && m_stepsDone == 2)
        graphics->DrawImageStretched(m_output.get(),
                                     Opal::RectF(0.0f, 0.0f, static_cast<float>(m_output->GetWidth()),
                                                 static_cast<float>(m_output->GetHeight())),
                                     Opal::RectF(0.0f, 0.0f, width, height));
    if (m_debugDraw)
        DrawDebugOutline(graphics);
}

void BlurVFX::DrawDebugOutline(Opal::Graphics* graphics)
{
    graphics->PushState();
    // Red for a lacking shader or texture, yellow for switched off, green for blurring. An outline
    // drawn within DrawPlainly is red or yellow, because m_active is false there.
    graphics->SetColor(ResourcesMissing()      ? Opal::Color(1.0f, 0.0f, 0.0f, 1.0f)
                       : !m_active || disabled ? Opal::Color(1.0f, 1.0f, 0.0f, 1.0f)
                                               : Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
    Opal::Polygon outline;
    // One unbroken line gives the frame and both diagonals; it runs along the right edge a second
    // time to reach the start of the second diagonal.
    outline.points = {{0.0f, 0.0f}, {width, 0.0f},   {width, height}, {0.0f, height},
                      {0.0f, 0.0f}, {width, height}, {width, 0.0f},   {0.0f, height}};
    graphics->DrawPolyline(outline);
    graphics->PopState();
}

// ---- update and parameters

void BlurVFX::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the blur records its drawing on the update thread only");
    OpalAnimation::ShaderProgram::OnUpdate(dt);
    if (!m_active || disabled)
        return;
    ++m_frames;
    // Before kRunning the flags belong to the start-up steps and are left as Setup and Render set
    // them.
    if (m_state == kRunning) {
        m_captureWanted = true;
        m_blurWanted = true;
    }
}

void BlurVFX::SetDisabled(bool value)
{
    // On a real change the old pictures are marked for clearing, so that the next pass does not
    // draw over them.
    if (value != disabled) {
        InvalidateIntermediate();
        if (m_output != nullptr)
            m_output->ClearOnNextBegin();
    }
    disabled = value;
    // Going back to kSetUp restarts the steps, so switching on again captures afresh instead of
    // showing the picture from before the switch-off.
    if (value && m_state == kRunning)
        Setup(kSetUp);
}

void BlurVFX::SetUniformFloat(const char* uniform, float value)
{
    auto set = [](KShaderProgram* pass, const char* name, float v) {
        if (pass != nullptr)
            (void)pass->setUniformFloat(name, v);
    };
    if (uniform == nullptr)
        return;
    // "percent" drives both effects: 0 gives a dessatAmount of 1, 0.5 gives 0.625, and 1 or more
    // gives 0.25. Only this part uses the clamped value; blurAmount gets the value as passed.
    if (SameAscii(uniform, "percent")) {
        const float p = std::clamp(value, 0.0f, 1.0f);
        set(m_vertical.get(), "blurAmount", value);
        set(m_vertical.get(), "dessatAmount", (1.0f - p) * 0.75f + 0.25f);
        set(m_horizontal.get(), "blurAmount", value);
    } else if (SameAscii(uniform, "blurAmount")) {
        set(m_vertical.get(), "blurAmount", value);
        set(m_horizontal.get(), "blurAmount", value);
    } else if (SameAscii(uniform, "dessatAmount")) {
        set(m_vertical.get(), "dessatAmount", value);
    }
}

void BlurVFX::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::ShaderProgram::OnCloned(source);
    // A new listener tied to this object replaces the earlier one. It has no event flags until
    // Init adds them.
    m_events = std::make_unique<Events>(this);
    if (const auto* blur = dynamic_cast<const BlurVFX*>(source)) {
        m_active = blur->m_active;
        m_debugDraw = blur->m_debugDraw;
        debug_flash = blur->debug_flash;
    }
    // Back to kNotSetUp, without which Init would return at once. The clone then loads its own
    // passes, makes its own textures and looks for the render target under its own parent.
    m_state = kNotSetUp;
    m_stepsDone = 0;
    m_horizontal.reset();
    m_vertical.reset();
    m_intermediate = nullptr;
    m_ownIntermediate.reset();
    m_borrowed = false;
    m_sourceImage = {};
    m_output.reset();
    m_renderTarget.reset();
}
