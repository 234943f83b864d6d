/*
 * Draws a filled and outlined rectangle that follows its parent's size until told otherwise. The
 * fill_parent flag ties the parts together: it starts true along with the covering layout,
 * ParseDOM clears it when the element brings its own geometry or layout, and Init resizes the
 * object only while it is set.
 */
#include "sources/opal/Animation/drawables/FillRect.h"

#include <cstdio>

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Tells whether an attribute gives a position or size of its own, ignoring case.
bool IsGeometryAttribute(const KString& name)
{
    static const char* const kNames[] = {"position", "size", "rect", "x", "y", "width", "height"};
    for (const char* n : kNames)
        if (NameIs(name, n))
            return true;
    return false;
}

KString FormatColor(const Opal::Color& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i,%i", c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
    return text;
}

const Opal::Color kTransparent(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

FillRect::FillRect()
{
    AddTypeName("FillRect");
    SetLayout("x=0,y=0,width=parent.width,height=parent.height");
}

void FillRect::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "bgcolor") || NameIs(attributeName, "color")) {
            SetBgColor(Opal::ParseColor(a.GetValue()));
        } else if (NameIs(attributeName, "outlinecolor")) {
            SetOutlineColor(Opal::ParseColor(a.GetValue()));
        } else if (IsGeometryAttribute(attributeName)) {
            // Only the covering layout is dropped. Once the flag is false, a later geometry
            // attribute leaves the layout alone, so an explicit "layout" survives on either side
            // of an "x" or "width".
            if (fill_parent) {
                SetLayout(KString());
                fill_parent = false;
            }
        } else if (NameIs(attributeName, "layout")) {
            SetLayout(a.GetValue());
            fill_parent = false;
        }
    }
}

void FillRect::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("FillRect");
    DisplayObjectState::WriteDOM(writer, nameKey);
    // Compares the whole colour, not just alpha: a red with alpha 0 is not drawn but is still
    // written.
    if (bgcolor != kTransparent)
        writer->WriteAttribute("bgcolor", FormatColor(bgcolor));
    if (outlinecolor != kTransparent)
        writer->WriteAttribute("outlinecolor", FormatColor(outlinecolor));
    WriteChildrenDOM(writer);
    writer->StopElement();
}

void FillRect::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    const Opal::Color world = GetWorldColor();
    if (bgcolor.GetAlpha() != 0) {
        graphics->SetColor(bgcolor * world);
        graphics->FillRect(0.0f, 0.0f, width, height);
    }
    // Drawn after the fill so that the outline lies on top of it.
    if (outlinecolor.GetAlpha() != 0) {
        graphics->SetColor(outlinecolor * world);
        graphics->DrawRect(0.0f, 0.0f, width, height);
    }
}

void FillRect::Init()
{
    if (parent == nullptr || !fill_parent)
        return;
    // Keeps the far edges on the parent's: at x 10 in a parent 100 wide, the width becomes 90.
    SetWidth(parent->GetWidth() - x);
    SetHeight(parent->GetHeight() - y);
}

void FillRect::AttachToParent(DisplayObject* owner)
{
    // The parent must be set first, because Init reads it. With a null owner Init returns early
    // and the size stays as it was.
    parent = owner;
    OnAddedToParent();
    Init();
}

}  // namespace OpalAnimation
