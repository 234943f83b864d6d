/*
 * Puts a glint on display objects and lets documents control it. GlintSprite reads the glint
 * attributes into its GlintEffect, works out the glint area and loads the program in Init,
 * advances the effect in OnUpdate and wraps its own drawing in Begin and End. GlintLayer reuses
 * this but wraps the drawing of its children. MutatorGlint switches the effect of either one on or
 * off. Parsing alone shows no glint on a fresh object, because the area stays empty until Init.
 */
#include "game/controls/GlintSprite.h"

#include <algorithm>

#include "engine/math/Color.h"
#include "game/controls/AttributeNames.h"
#include "sources/opal/Animation/displayobject/DisplayObjectState.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace {

constexpr int kAlignCenter = 1;

}  // namespace

GlintSprite::GlintSprite() : GlintSprite(true) {}

// Passing false lets GlintLayer add its own type name without this one.
GlintSprite::GlintSprite(bool addTypeName)
{
    if (addTypeName)
        AddTypeName("GlintSprite");
}

void GlintSprite::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (node.IsValid() && node.AttributesBegin().HasImpl()) {
        // Settings are gathered in locals because attributes can come in any order while the
        // setters below take them in groups.
        float sweep = m_glint.GetTime();
        float startDelay = -m_glint.clock;
        float loopDelay = m_glint.GetLoopDelay();
        Opal::PointF start = m_glint.startOffset;
        Opal::PointF end = m_glint.endOffset;
        int scrollFunc = m_glint.scrollEaseFunc;
        int scrollType = m_glint.scrollEaseType;
        int blendFunc = m_glint.blendEaseFunc;
        float blendMin = m_glint.blendMin;
        float blendMax = m_glint.blendMax;
        bool paused = m_glint.finished;
        bool once = m_glint.once;
        float rotation = m_glint.rotation;
        // Both rotation attributes fill the same local in radians, so the one read later wins; 90
        // degrees becomes about 1.5708.
        ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
            const KString value = a.GetValue();
            // Every attribute is kept as text, not just the glint ones, because WriteDOM writes
            // the element back from this map.
            m_attributes[name.c_str()] = value.c_str();
            if (NameIs(name, "glint_image"))
                m_imageName = value;
            else if (NameIs(name, "glint_time"))
                sweep = a.AsFloat(sweep);
            else if (NameIs(name, "glint_start_delay"))
                startDelay = a.AsFloat(startDelay);
            else if (NameIs(name, "glint_loop_delay"))
                loopDelay = a.AsFloat(loopDelay);
            else if (NameIs(name, "glint_rect"))
                m_rectText = value;
            else if (NameIs(name, "glint_debug"))
                m_glint.debug = a.AsBool(false);
            else if (NameIs(name, "glint_paused"))
                paused = a.AsBool(false);
            else if (NameIs(name, "glint_once"))
                once = a.AsBool(false);
            else if (NameIs(name, "glint_color"))
                m_glint.color = Opal::ParseColor(value.c_str());
            else if (NameIs(name, "glint_rot_rad"))
                rotation = a.AsFloat(0.0f);
            else if (NameIs(name, "glint_rot_deg"))
                rotation = a.AsFloat(0.0f) * (3.14159265f / 180.0f);
            else if (NameIs(name, "glint_scroll_ease_func"))
                scrollFunc = OpalTweener::ParseEaseFunc(value);
            else if (NameIs(name, "glint_scroll_ease_meth"))
                scrollType = OpalTweener::ParseEaseType(value);
            else if (NameIs(name, "glint_start_offset"))
                start = OpalAnimation::DisplayObjectState::ParsePoint(value.c_str());
            else if (NameIs(name, "glint_end_offset"))
                end = OpalAnimation::DisplayObjectState::ParsePoint(value.c_str());
            else if (NameIs(name, "glint_blend_ease_func"))
                blendFunc = OpalTweener::ParseEaseFunc(value);
            else if (NameIs(name, "glint_blend_min"))
                blendMin = a.AsFloat(blendMin);
            else if (NameIs(name, "glint_blend_max"))
                blendMax = a.AsFloat(blendMax);
        });
        if (library != nullptr && !m_imageName.empty())
            m_glint.image = library->GetImage(m_imageName);
        m_glint.SetTiming(sweep, startDelay, loopDelay);
        m_glint.SetBlend(blendMin, blendMax, blendFunc);
        m_glint.SetOffsets(start, end, scrollFunc, scrollType);
        // Pausing needs both flags: finished stops Update from moving the clock, and disabled
        // stops the glint from being drawn. The sprite itself still draws.
        m_glint.finished = paused;
        m_glint.disabled = paused;
        if (!paused)
            m_glint.clock = -startDelay;
        m_glint.once = once;
        m_glint.rotation = rotation;
        // Without a rotation SetUniforms skips the extra transform.
        m_glint.rotate = rotation != 0.0f;
    }
    OpalAnimation::Sprite::ParseDOM(node, library);
}

void GlintSprite::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    (void)nameKey;
    if (writer == nullptr)
        return;
    writer->StartElement(GetTypeName().c_str());
    // Writes the texts as they were read, so changes made straight to the effect, such as those of
    // MutatorGlint, are not saved.
    for (const auto& [name, value] : m_attributes)
        writer->WriteAttribute(name.c_str(), KString(value.c_str()));
    WriteChildrenDOM(writer);
    writer->StopElement();
}

void GlintSprite::Init()
{
    OpalAnimation::Sprite::Init();
    ApplyRect();
    m_glint.LoadShader();
    // Rewinds the clock alone. Restart would also clear finished and disabled, and so undo
    // glint_paused.
    m_glint.clock = -m_glint.GetStartDelay();
}

// Picks the size from the rect text or, when there is none, from the picture, and then centres the
// area on the picture. Without either the area stays empty and IsDrawing answers false.
void GlintSprite::ApplyRect()
{
    Opal::RectF rect(0.0f, 0.0f, 0.0f, 0.0f);
    Opal::Image* picture = GetImage().Get();
    if (m_rectText.find("=") != KString::npos) {
        rect = Opal::RectF(0.0f, 0.0f, 0.0f, 0.0f);
    } else if (!m_rectText.empty()) {
        rect = OpalAnimation::DisplayObjectState::ParseRect(m_rectText.c_str());
    } else if (picture != nullptr) {
        // Uses a square of the shorter side: a cel of 100 by 60 gives 60 by 60.
        const float side = static_cast<float>(std::min(picture->GetCelWidth(), picture->GetCelHeight()));
        rect = Opal::RectF(0.0f, 0.0f, side, side);
    }
    if (picture != nullptr) {
        const float celW = static_cast<float>(picture->GetCelWidth());
        const float celH = static_cast<float>(picture->GetCelHeight());
        // With a picture, x and y from the rect text are replaced and its size alone counts. The
        // 60 square on a 100 by 60 cel lands at 20, 0.
        rect.x = (celW - rect.width) / 2.0f;
        rect.y = (celH - rect.height) / 2.0f;
        // A centred sprite has its origin in the middle of the cel, so the area moves back by half
        // a cel: 20, 0 becomes -30, -30.
        if (GetAlign() == kAlignCenter) {
            rect.x -= celW / 2.0f;
            rect.y -= celH / 2.0f;
        }
    }
    m_glint.rect = rect;
}

void GlintSprite::OnUpdate(float dt)
{
    OpalAnimation::Sprite::OnUpdate(dt);
    m_glint.Update(dt);
}

void GlintSprite::Draw(Opal::Graphics* graphics)
{
    m_glint.Begin(graphics);
    OpalAnimation::Sprite::Draw(graphics);
    m_glint.End(graphics);
}

// ---- layer

GlintLayer::GlintLayer() : GlintSprite(false)
{
    AddTypeName("GlintLayer");
}

void GlintLayer::Render(Opal::Graphics* graphics)
{
    // Returns before anything is pushed, so the graphics stacks stay balanced.
    if (!visible || alpha < 0.001f)
        return;
    graphics->PushState();
    // Must come before the layer's own clip is set, or it would clear that one too.
    if (clip_ignore)
        graphics->ClearClipRect();
    graphics->ClipRect(clip_rect.x, clip_rect.y, clip_rect.width, clip_rect.height);
    if (blendmode != 0)
        graphics->SetDrawMode(blendmode);
    if (alpha < 1.0f || shade < 1.0f || r_shade < 1.0f || g_shade < 1.0f || b_shade < 1.0f) {
        graphics->SetColorizeImages(true);
        graphics->SetColor(GetWorldColor());
    }
    // Begin reads the current transform for the glint matrix. Called before the layer's own
    // transform is pushed, it places the glint area in the space around the layer, not in the
    // layer's own.
    Glint().Begin(graphics);
    graphics->PushTransform(GetLocalTransform());
    // The extra state keeps what the first pass of children changes from reaching the second.
    graphics->PushState();
    DrawChildren(graphics, true);
    graphics->PopState();
    DrawChildren(graphics, false);
    graphics->PopTransform();
    // Closes in reverse order: the layer's transform is already popped when the glint's shader and
    // state are.
    Glint().End(graphics);
    graphics->PopState();
}

// ---- mutator

MutatorGlint::MutatorGlint() : OpalAnimation::MutatorCommon(0, 0) {}

void MutatorGlint::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "reset"))
            reset = a.AsBool(reset);
        else if (NameIs(name, "active"))
            active = a.AsBool(active);
    });
    OpalAnimation::MutatorCommon::ParseDOM(node, library);
}

// Makes the whole change at once and returns false on each path, including after a successful
// switch.
bool MutatorGlint::Start()
{
    if (!OpalAnimation::MutatorCommon::Start())
        return false;
    OpalAnimation::DisplayObject* target = GetActingTarget();
    // Also matches GlintLayer, which derives from GlintSprite; a null target or another class
    // gives null and nothing is changed.
    auto* glinting = dynamic_cast<GlintSprite*>(target);
    if (glinting == nullptr)
        return false;
    GlintEffect& glint = glinting->Glint();
    if (active) {
        glint.finished = false;
        glint.disabled = false;
        // Without reset the sweep goes on from where it stopped, because Update leaves the clock
        // alone while finished is set.
        if (reset)
            glint.clock = -glint.GetStartDelay();
    } else {
        glint.finished = true;
        glint.disabled = true;
    }
    return false;
}

void MutatorGlint::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutGlint");
    writer->WriteAttribute("active", active);
    // Start reads reset just when active is set, so it is left out otherwise.
    if (active)
        writer->WriteAttribute("reset", reset);
    WriteAttributes(writer);
    writer->StopElement();
}

KString MutatorGlint::Describe() const
{
    return KString("{GlintMutator active:") + (active ? "true" : "false") + " reset:" + (reset ? "true" : "false") +
           "}";
}
