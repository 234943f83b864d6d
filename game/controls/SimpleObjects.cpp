/*
 * Implements three layout objects that differ from a plain display object in how they get their
 * size, what they read or which transforms they obey. ImageRect collects its attributes in
 * ParseDOM and turns them into a source rectangle and a size at Init. Invisible bypasses the full
 * attribute reader and draws only for debugging. SimpleObject switches between inherited and
 * absolute placement by one flag, which both its drawing and its reported transform follow.
 */
#include "game/controls/SimpleObjects.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"

// ---- ImageRect

ImageRect::ImageRect()
{
    AddTypeName("ImageRect");
    // A negative size marks "none given", which Init looks for.
    width = -1.0f;
    height = -1.0f;
}

void ImageRect::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "image"))
            m_image = library != nullptr ? library->GetImage(a.GetValue()) : Opal::SharedItem<Opal::Image>();
        else if (NameIs(name, "image_rect"))
            m_imageRect = a.GetValue();
    });
}

int ImageRect::GetImageWidth() const
{
    return m_image ? m_image->GetWidth() : 0;
}

int ImageRect::GetImageHeight() const
{
    return m_image ? m_image->GetHeight() : 0;
}

void ImageRect::Init()
{
    // The formulas wait until Init because they need the picture's size, and so "image" and
    // "image_rect" may come in either order.
    if (!m_imageRect.empty() && m_image) {
        ScriptBox box;
        (void)OpalAnimation::SetupLayoutVariables(&box, this);
        box.SetVariable("image_width", static_cast<float>(GetImageWidth()));
        box.SetVariable("image_height", static_cast<float>(GetImageHeight()));
        std::vector<std::string> parts;
        Opal::SplitString(m_imageRect.c_str(), parts, ",;");
        // Parts are matched by position: fields without a part keep their value, and parts after
        // the fourth are ignored.
        float* fields[4] = {&m_source.x, &m_source.y, &m_source.width, &m_source.height};
        for (std::size_t i = 0; i < parts.size() && i < 4; ++i)
            *fields[i] = OpalAnimation::EvaluateObjectFormula(box, parts[i], this);
    }
    if (m_image) {
        const float w = static_cast<float>(GetImageWidth());
        const float h = static_cast<float>(GetImageHeight());
        // The corner is held inside the picture first, as the missing sizes are measured from it.
        // For a picture of 200 by 100, "50,10" leaves width and height at -1, which become 150 and
        // 90.
        m_source.x = std::max(0.0f, std::min(m_source.x, w));
        m_source.y = std::max(0.0f, std::min(m_source.y, h));
        if (m_source.width < 0.0f)
            m_source.width = w - m_source.x;
        if (m_source.height < 0.0f)
            m_source.height = h - m_source.y;
    }
    // One negative side is enough to replace both, so a width given without a height is replaced
    // too.
    if (width < 0.0f || height < 0.0f) {
        SetWidth(m_source.width);
        SetHeight(m_source.height);
    }
}

void ImageRect::Draw(Opal::Graphics* graphics)
{
    if (m_image)
        graphics->DrawImageRect(m_image.Get(), 0.0f, 0.0f, m_source);
}

// ---- Invisible

Invisible::Invisible()
{
    AddTypeName("Invisible");
}

void Invisible::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // The state's reader is called in place of DisplayObject's, which is why "layout" has to be
    // picked up by hand below.
    OpalAnimation::DisplayObjectState::ParseDOM(node, library);
    SetDirty();
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "debug"))
            m_debug = a.AsBool(false);
        else if (NameIs(name, "color"))
            m_color = Opal::ParseColor(a.GetValue().c_str());
        else if (NameIs(name, "layout"))
            SetLayout(a.GetValue());
    });
}

void Invisible::Draw(Opal::Graphics* graphics)
{
    if (!m_debug)
        return;
    const Opal::Color world = GetWorldColor();
    // Each channel is multiplied by the world colour, so the box fades with its parents: alpha 0.5
    // under a world alpha of 0.5 draws at 0.25.
    graphics->SetColor(Opal::Color(m_color.r * world.r, m_color.g * world.g, m_color.b * world.b, m_color.a * world.a));
    graphics->FillRect(0.0f, 0.0f, width > 0.0f ? width : 1.0f, height > 0.0f ? height : 1.0f);
}

// ---- SimpleObject

SimpleObject::SimpleObject()
{
    AddTypeName("SimpleObject");
}

void SimpleObject::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "transform_ignore"))
            m_transformIgnore = a.AsBool(false);
    });
}

void SimpleObject::Render(Opal::Graphics* graphics)
{
    if (!m_transformIgnore) {
        OpalAnimation::DisplayObject::Render(graphics);
        return;
    }
    // The push and pop confine the cleared transforms to this object and its children; without
    // them, whatever is drawn next would lose its parents' transforms.
    graphics->PushState();
    graphics->ClearTransforms();
    OpalAnimation::DisplayObject::Render(graphics);
    graphics->PopState();
}

// Must follow the same flag as Render, or the reported position would differ from the place where
// the object is drawn.
const Opal::Transform& SimpleObject::GetWorldTransform()
{
    return m_transformIgnore ? GetLocalTransform() : OpalAnimation::DisplayObject::GetWorldTransform();
}
