/*
 * Implements four independent display objects that work by different means. The focus window draws
 * four strips and a stretched image in screen coordinates; the shadow copies its target's geometry
 * in layout and on updates; the centred layer leaves the work to FitContent after the base layout;
 * and the flicker multiplies a random level into the alpha it draws with. The shadow needs Init
 * before it follows anything, since its target is looked up there and forgotten on cloning.
 */
#include "game/controls/OverlayLayers.h"

#include <cmath>

#include "game/controls/AttributeNames.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/LayoutServices.h"

namespace {

float RandRange(float a, float b)
{
    return a + Opal::OpalRandFloat(b - a);
}

}  // namespace

// ---- FocusLayer

FocusLayer::FocusLayer()
{
    AddTypeName("FocusLayer");
    // Negative means unset: SizeFromImage replaces only negative sizes, so a size given in the
    // document stays.
    width = -1.0f;
    height = -1.0f;
}

void FocusLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    bool hasPath = false;
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "image")) {
            m_imageName = a.GetValue();
            if (library != nullptr)
                m_image = library->GetImage(m_imageName);
        } else if (NameIs(attributeName, "path")) {
            hasPath = true;
        } else if (NameIs(attributeName, "color")) {
            m_color = Opal::ParseColor(a.GetValue().c_str());
        }
    });
    if (!m_image && hasPath)
        m_image = OpalAnimation::LoadElementImage(node, library, name);
    SizeFromImage();
}

void FocusLayer::SizeFromImage()
{
    if (!m_image)
        return;
    if (width < 0.0f && m_image->GetWidth() > 0)
        SetWidth(static_cast<float>(m_image->GetCelWidth()));
    if (height < 0.0f && m_image->GetHeight() > 0)
        SetHeight(static_cast<float>(m_image->GetCelHeight()));
}

void FocusLayer::Init()
{
    SizeFromImage();
}

Opal::RectF FocusLayer::GetScreenWindow()
{
    const float sw = width * scale_x;
    const float sh = height * scale_y;
    // Only the half is rounded down, so the full size survives: a scaled width of 101 gives
    // corners at -50 and 51.
    const float halfW = std::floor(sw / 2.0f);
    const float halfH = std::floor(sh / 2.0f);
    const Opal::PointF a = LocalToGlobal(Opal::PointF(-halfW, -halfH));
    const Opal::PointF b = LocalToGlobal(Opal::PointF(sw - halfW, sh - halfH));
    return Opal::RectF(a.x, a.y, b.x - a.x, b.y - a.y);
}

void FocusLayer::Draw(Opal::Graphics* graphics)
{
    if (!m_image)
        return;
    const Opal::RectF window = GetScreenWindow();
    const float x1 = window.x;
    const float y1 = window.y;
    const float x2 = window.x + window.width;
    const float y2 = window.y + window.height;
    graphics->PushState();
    // The window is already in screen coordinates, so inherited transforms would displace it
    // again; PopState restores them.
    graphics->ClearTransforms();
    Opal::Color c = m_color;
    c.a *= GetWorldColor().a;
    graphics->SetColorizeImages(true);
    graphics->SetColor(c);
    const float sw = Opal::GetScreenAreaWidth();
    const float sh = Opal::GetScreenAreaHeight();
    // The strips meet without overlapping, as a translucent colour drawn twice would be darker. On
    // an 800 x 600 screen with a window of 200 x 100 at (300, 200), they are 800 x 200 on top, 300
    // x 100 on the left, 800 x 300 below and 300 x 100 on the right.
    graphics->FillRect(0.0f, 0.0f, sw, y1);
    graphics->FillRect(0.0f, y1, x1, window.height);
    graphics->FillRect(0.0f, y2, sw, sh - y2);
    graphics->FillRect(x2, y1, sw - x2, window.height);
    const Opal::RectD cel = m_image->GetCelRect(0);
    graphics->DrawImageStretched(m_image.Get(),
                                 Opal::RectF(static_cast<float>(cel.x), static_cast<float>(cel.y),
                                             static_cast<float>(cel.width), static_cast<float>(cel.height)),
                                 window);
    graphics->PopState();
}

void FocusLayer::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("FocusLayer");
    if (!m_imageName.empty())
        writer->WriteAttribute("image", m_imageName.c_str());
    else if (m_image)
        m_image->WriteDOM(*writer, false);
    OpalAnimation::DisplayObjectState::WriteDOM(writer, nameKey);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// ---- ShadowLayer

ShadowLayer::ShadowLayer()
{
    AddTypeName("ShadowLayer");
}

void ShadowLayer::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "layer"))
            m_layerName = a.GetValue();
    });
}

void ShadowLayer::Init()
{
    m_target = nullptr;
    if (!m_layerName.empty() && GetParent() != nullptr)
        m_target = GetParent()->FindChild(m_layerName.c_str());
}

void ShadowLayer::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    // The copied pointer still names an object found from the source's parent; Init looks up the
    // clone's own.
    m_target = nullptr;
}

void ShadowLayer::EvaluateLayout(bool recursive)
{
    // Scale is taken only during layout; Follow, which also runs on each update, leaves it alone.
    if (m_target != nullptr) {
        SetScaleX(m_target->GetScaleX());
        SetScaleY(m_target->GetScaleY());
    }
    Follow();
    OpalAnimation::DisplayObject::EvaluateLayout(recursive);
}

void ShadowLayer::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    Follow();
}

void ShadowLayer::Follow()
{
    OpalAnimation::DisplayObject* parentObject = GetParent();
    // A target that has left its parent is not followed, and the last values stay.
    if (m_target == nullptr || parentObject == nullptr || m_target->GetParent() == nullptr)
        return;
    Opal::PointF p(m_target->GetX(), m_target->GetY());
    // Adds up the groups between the target and the common parent: a target at (10, 5) in a group
    // at (100, 50) gives (110, 55). Scale and rotation of those groups do not count.
    for (OpalAnimation::DisplayObject* a = m_target->GetParent(); a != nullptr && a != parentObject;
         a = a->GetParent()) {
        p.x += a->GetX();
        p.y += a->GetY();
    }
    bool changed = false;
    if (p.x != x || p.y != y) {
        SetPosition(p, false);
        changed = true;
    }
    if (width != m_target->GetWidth()) {
        SetWidth(m_target->GetWidth());
        changed = true;
    }
    if (height != m_target->GetHeight()) {
        SetHeight(m_target->GetHeight());
        changed = true;
    }
    // Children tagged "fullscreen" are laid out again only after a move or resize; the other
    // children get no layout from here.
    if (changed)
        for (const OpalAnimation::ChildEntry& entry : GetChildren())
            if (entry.child != nullptr && entry.child->HasTag("fullscreen"))
                entry.child->EvaluateLayout(false);
    SetAlpha(m_target->GetAlpha());
}

// ---- LayerCenter

LayerCenter::LayerCenter()
{
    AddTypeName("LayerCenter");
}

void LayerCenter::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "fill_scale_x"))
            m_fillScaleX = a.AsBool(false);
        else if (NameIs(attributeName, "fill_scale_y"))
            m_fillScaleY = a.AsBool(false);
    });
    OpalAnimation::SpriteLayer::ParseDOM(node, library);
}

void LayerCenter::EvaluateLayout(bool recursive)
{
    // Calls the DisplayObject layout directly, passing over SpriteLayer, before the content is
    // fitted.
    OpalAnimation::DisplayObject::EvaluateLayout(recursive);
    FitContent(m_fillScaleX, m_fillScaleY);
}

// ---- LightFlicker

LightFlicker::LightFlicker()
{
    AddTypeName("LightFlicker");
}

void LightFlicker::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::Sprite::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "light_min"))
            m_lightMin = a.AsFloat(m_lightMin);
        else if (NameIs(attributeName, "light_max"))
            m_lightMax = a.AsFloat(m_lightMax);
        else if (NameIs(attributeName, "light_delay"))
            m_lightDelay = a.AsInt(m_lightDelay);
    });
    // Picked once the range is known, so the first frame has a level even before any update.
    m_light = RandRange(m_lightMin, m_lightMax);
}

void LightFlicker::OnUpdate(float dt)
{
    OpalAnimation::Sprite::OnUpdate(dt);
    m_ticks += static_cast<int>(dt * 100.0f);
    // A delay of 0 or less counts as 1, which avoids a division by zero and picks a new level on
    // each update.
    const int delay = m_lightDelay > 0 ? m_lightDelay : 1;
    if (m_ticks % delay == 0)
        m_light = RandRange(m_lightMin, m_lightMax);
}

void LightFlicker::Draw(Opal::Graphics* graphics)
{
    // Works on a local colour: a world alpha of 0.5 and a level of 0.3 give 0.15, and the sprite's
    // own colour is unchanged.
    Opal::Color c = GetWorldColor();
    c.a *= m_light;
    graphics->SetColorizeImages(true);
    graphics->SetColor(c);
    OpalAnimation::Sprite::Draw(graphics);
}
