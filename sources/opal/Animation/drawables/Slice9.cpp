/*
 * Draws one image cel as a frame that fills the object's width and height. ParseDOM reads the grid
 * and the tiled flag on top of what Sprite reads, Init supplies a grid if none was given, and Draw
 * then picks the stretched or the tiled path. The image must be present at Init for the default
 * grid to be set.
 */
#include "sources/opal/Animation/drawables/Slice9.h"

#include "sources/opal/graphics/Image.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

Slice9::Slice9()
{
    AddTypeName("Slice9");
}

void Slice9::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Sprite::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "grid"))
            SetGrid(ParseRect(a.GetValue()));
        else if (NameIs(attributeName, "tiled"))
            tiled = a.AsBool(false);
    }
}

void Slice9::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Slice9");
    if (!image_name.empty())
        writer->WriteAttribute("image", image_name);
    else if (HasImage())
        image->WriteDOM(*writer, false);
    if (grid.width > 0.0f && grid.height > 0.0f)
        writer->WriteAttribute("grid", FormatRect(grid));
    if (tiled)
        writer->WriteAttribute("tiled", true);
    WriteCommonDOM(writer, nameKey);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

void Slice9::Init()
{
    Sprite::Init();
    // One positive dimension is enough to count as a given grid and keep it untouched. Without an
    // image the grid stays empty, and a later Init can still fill it.
    if (!HasImage() || grid.width > 0.0f || grid.height > 0.0f)
        return;
    const float cw = static_cast<float>(image->GetCelWidth());
    const float ch = static_cast<float>(image->GetCelHeight());
    // The centre cell starts a third in and is a third wide: a cel of 90 by 90 gets a grid at
    // 29.7, 29.7 with size 29.7 by 29.7. From here on WriteDOM writes it like a grid from the
    // document.
    grid = Opal::RectF(cw * 0.33f, ch * 0.33f, cw * 0.33f, ch * 0.33f);
}

void Slice9::SetImageHandle(const Opal::SharedItem<Opal::Image>& handle)
{
    if (&handle != &image)
        image = handle;
}

void Slice9::Draw(Opal::Graphics* graphics)
{
    if (!HasImage() || graphics == nullptr)
        return;
    // The frame uses the rectangle for animation cel 0 whatever cel is selected, so SetCel and
    // time have no effect on it.
    const Opal::RectD cel = image->GetAnimCelRect(0);
    const Opal::RectF source(static_cast<float>(cel.x), static_cast<float>(cel.y), static_cast<float>(cel.width),
                             static_cast<float>(cel.height));
    const Opal::RectF destination(0.0f, 0.0f, width, height);
    if (tiled)
        DrawTiled(graphics, source, destination);
    else
        graphics->DrawImageBox(image.Get(), source, destination, grid);
}

// Repeating a middle piece under one pixel wide would take ever more copies
// (none at all when it is 0 px), so such a cel keeps its corners only.
void Slice9::DrawTiled(Opal::Graphics* graphics, const Opal::RectF& source, const Opal::RectF& destination)
{
    const float cw = source.width / 3.0f;
    const float ch = source.height / 3.0f;
    const float mw = source.width - 2.0f * cw;
    const float mh = source.height - 2.0f * ch;
    // A cel 9 pixels wide has a middle of 3 and is tiled; one 2 pixels wide has a middle of about
    // 0.67 and goes on to the corners below.
    if (mw >= 1.0f && mh >= 1.0f) {
        graphics->DrawImageBoxTiled(image.Get(), source, destination);
        return;
    }
    // Index 0 is the left or top corner and index 1 the right or bottom one. Corners keep their
    // source size, so only the gap between them grows with the frame.
    const float sx[2] = {source.x, source.x + source.width - cw};
    const float sy[2] = {source.y, source.y + source.height - ch};
    const float dx[2] = {destination.x, destination.x + destination.width - cw};
    const float dy[2] = {destination.y, destination.y + destination.height - ch};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            graphics->DrawImageStretched(image.Get(), Opal::RectF(sx[i], sy[j], cw, ch),
                                         Opal::RectF(dx[i], dy[j], cw, ch));
}

}  // namespace OpalAnimation
