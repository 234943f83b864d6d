/*
 * Shows one cel of an image, sized and hit-tested by that image. The image comes from the library
 * by name, from the element's own description through the shared repository, or from a setter. A
 * negative width or height means not yet known, and SizeFromImage, Init and SetImage fill it in
 * once the image can tell its size. The cel index is animation value 0 of the state, where a
 * negative value hands the choice to time. Drawing and hit testing both ask GetCel, so they agree
 * on the cel.
 */
#include "sources/opal/Animation/drawables/Sprite.h"

#include <cmath>

#include "sources/opal/core/Log.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageState.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/AppServices.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// The debug marker of a hit pixel: half-transparent, in the image's pixel order.
constexpr uint32_t kMaskMarker = 0x7F0000FFu;

}  // namespace

Sprite::Sprite()
{
    AddTypeName("Sprite");
    // A negative cel index lets GetCel follow the image's own animation until SetCel picks a cel.
    SetAnimationValue(0, -1.0f);
    SetWidth(-1.0f);
    SetHeight(-1.0f);
}

// The mask overlay is not copied; a copy with show_mask set builds its own when it is drawn.
Sprite::Sprite(const Sprite& other)
    : DisplayObject(other),
      image(other.image),
      image_name(other.image_name),
      align(other.align),
      show_mask(other.show_mask)
{}

Sprite::~Sprite() = default;

void Sprite::RestoreOwnState(const DisplayObject& source)
{
    // The cast is unchecked, so the caller must pass a source that really is a Sprite.
    const auto& from = static_cast<const Sprite&>(source);
    image = from.image;
    image_name = from.image_name;
    align = from.align;
    show_mask = from.show_mask;
    // The overlay was built from the previous image, so it is dropped and Draw rebuilds it on
    // demand.
    mask_image.reset();
    DisplayObject::RestoreOwnState(source);
}

void Sprite::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObject::ParseDOM(node, library);
    if (!node.IsValid())
        return;
    // Attributes may come in any order, so a path is only noted here and acted on after the loop,
    // when it is known whether a named image was found.
    bool hasPath = false;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "image"))
            SetImageByName(a.GetValue(), library, false);
        else if (NameIs(attributeName, "path"))
            hasPath = !a.GetValue().empty();
        else if (NameIs(attributeName, "cell"))
            SetCel(a.AsInt(0));
        else if (NameIs(attributeName, "align")) {
            // Other values are ignored here. Progressbar reads the same attribute for the edge it
            // grows from.
            if (NameIs(a.GetValue(), "center"))
                align = 1;
        } else if (NameIs(attributeName, "show_mask"))
            show_mask = a.AsBool(false);
    }
    if (!HasImage() && hasPath)
        LoadImageFromElement(node, library);
    SizeFromImage();
}

void Sprite::LoadImageFromElement(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    image = LoadElementImage(node, library, name);
}

// The element describes the image itself: the shared repository gives one
// image per path and variant, and only a new entry reads the description and
// loads: on the library's loader when it has one, else at once.
Opal::SharedItem<Opal::Image> LoadElementImage(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library,
                                               const KString& ownerName)
{
    // The repository belongs to the application services, so without them an element that
    // describes its own image yields an empty handle and a log line.
    Opal::SharedImageSource* source =
        Opal::GetAppServices() != nullptr ? Opal::GetAppServices()->GetSharedImageSource() : nullptr;
    if (source == nullptr) {
        Opal::LogPrintf("ERROR: OpalAnimation::Sprite::ParseDOM: no image repository for '%s'", ownerName.c_str());
        return {};
    }
    Opal::ImageState description;
    (void)description.ParseDOM(node, library, KString());
    bool created = false;
    Opal::SharedItem<Opal::Image> loaded = source->GetSharedImage(description.path, description.variant, &created);
    // An existing entry is returned as it is: reading the description again or reloading would
    // disturb the other users of the same image.
    if (!created || loaded.Get() == nullptr)
        return loaded;
    (void)loaded->ParseDOM(node, library, KString());
    // A library loads it with its other files, so opening a screen does not
    // stall and the loader's progress counts the picture.
    if (library != nullptr && library->QueueImageLoad(loaded))
        return loaded;
    if (library == nullptr)
        Opal::LogPrintf("WARNING: Sprite::ParseDOM() for '%s' results in BLOCKING Image Loading.", ownerName.c_str());
    // Reached without a library, or when the library does not take the image into its queue. Only
    // images derived from ImageBase can be loaded this way.
    if (auto* loadable = dynamic_cast<Opal::ImageBase*>(loaded.Get()); loadable != nullptr)
        (void)loadable->ReloadFromState();
    return loaded;
}

// Fills only the dimensions that are still negative, so a size given in the document wins. An
// element with width 50 and no height, on a cel of 32 by 20, ends up 50 by 20. An image that has
// no size yet leaves them negative, and Init tries again.
void Sprite::SizeFromImage()
{
    if (!HasImage())
        return;
    const int cw = image->GetCelWidth();
    const int ch = image->GetCelHeight();
    if (width < 0.0f && image->GetWidth() > 0 && cw > 0)
        SetWidth(static_cast<float>(cw));
    if (height < 0.0f && image->GetHeight() > 0 && ch > 0)
        SetHeight(static_cast<float>(ch));
}

void Sprite::WriteOwnDOM(Opal::DOMWriter* writer)
{
    // A name is enough to find the image again in the library; an image without one has to write
    // its own description.
    if (!image_name.empty())
        writer->WriteAttribute("image", image_name);
    else if (HasImage())
        image->WriteDOM(*writer, false);
    if (align == 1)
        writer->WriteAttribute("align", KString("center"));
}

void Sprite::Draw(Opal::Graphics* graphics)
{
    if (!HasImage() || graphics == nullptr)
        return;
    Opal::RectF destination(0.0f, 0.0f, width, height);
    // If either dimension is unset, both are taken from the cel, so a single given dimension is
    // not used for drawing.
    if (width < 0.0f || height < 0.0f) {
        destination.width = static_cast<float>(image->GetCelWidth());
        destination.height = static_cast<float>(image->GetCelHeight());
    }
    if (align == 1) {
        destination.x = -std::floor(destination.width * 0.5f) / scale_x;
        destination.y = -std::floor(destination.height * 0.5f) / scale_y;
    }
    const Opal::RectD cel = image->GetCelRect(GetCel());
    const Opal::RectF source(static_cast<float>(cel.x), static_cast<float>(cel.y), static_cast<float>(cel.width),
                             static_cast<float>(cel.height));
    graphics->DrawImageStretched(image.Get(), source, destination);
    if (!show_mask)
        return;
    // The draw that builds the overlay does not show it; it appears from the next one. It covers
    // the whole image, so the same source rectangle selects the matching cel. While the image has
    // no size, nothing is built and each draw tries again.
    if (!mask_image)
        BuildMaskImage();
    else
        graphics->DrawImageStretched(mask_image.get(), source, destination);
}

// Marks each pixel that the image's hit data accepts and leaves the rest at zero. A pixel mask
// takes precedence over geometry, in the same order as HitTest; with neither, no pixel is marked.
// The cost is one hit test per pixel of the whole image, so the result is kept in mask_image.
void Sprite::BuildMaskImage()
{
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    if (w <= 0 || h <= 0)
        return;
    const bool pixelMask = image->HasPixelHitMask();
    const bool geometry = image->HasGeometry();
    Opal::CountedRef<uint32_t[]> pixels;
    pixels.Allocate(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const bool hit =
                pixelMask ? image->PixelHitTest(i, j)
                          : geometry && image->GeometryHitTest(static_cast<float>(i), static_cast<float>(j)) != -1;
            // Rows follow one another without padding. The index is computed in size_t, so a large
            // image does not overflow int.
            pixels.Get()[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)] =
                hit ? kMaskMarker : 0u;
        }
    auto mask = std::make_unique<Opal::ImageBase>();
    mask->SetBits(pixels, w, h);
    mask_image = std::move(mask);
}

// Traces the image's polygons as lines under the object's world transform. Without an image or
// geometry the base class draws its shape instead. The push and pop keep the transform and colour
// from leaking into later drawing.
void Sprite::FillShape(Opal::Graphics* graphics, const Opal::Color& color)
{
    if (!HasImage() || !image->HasGeometry() || graphics == nullptr) {
        DisplayObject::FillShape(graphics, color);
        return;
    }
    graphics->PushState();
    graphics->SetTransform(GetWorldTransform());
    graphics->SetColor(color);
    for (const Opal::Polygon& polygon : image->GetGeometry())
        graphics->DrawPolyline(polygon);
    graphics->PopState();
}

bool Sprite::HitTest(int x, int y)
{
    if (!HasImage())
        return DisplayObject::HitTest(x, y);
    const Opal::PointF local = GlobalToLocal(Opal::PointF(static_cast<float>(x), static_cast<float>(y)));
    int lx = static_cast<int>(local.x);
    int ly = static_cast<int>(local.y);
    // A centred sprite has its origin in the middle, so the point is moved to count from the top
    // left corner: with width 100, a local x of -50 becomes 0.
    if (align == 1) {
        lx += static_cast<int>(width * 0.5f);
        ly += static_cast<int>(height * 0.5f);
    }
    // The limits are the cel's size, not the object's width and height.
    if (lx < 0 || lx >= image->GetCelWidth() || ly < 0 || ly >= image->GetCelHeight())
        return false;
    const Opal::RectD cel = image->GetCelRect(GetCel());
    // Hit data covers the whole image, so the cel's offset is added: local x 5 in a cel that
    // starts at 64 tests column 69.
    const int px = lx + cel.x;
    const int py = ly + cel.y;
    if (image->HasPixelHitMask())
        return image->PixelHitTest(px, py);
    if (image->HasGeometry())
        return image->GeometryHitTest(static_cast<float>(px), static_cast<float>(py)) != -1;
    // With neither mask nor geometry the full cel rectangle counts as hit.
    return true;
}

void Sprite::Init()
{
    if (!HasImage())
        return;
    const int cw = image->GetCelWidth();
    const int ch = image->GetCelHeight();
    // Second chance for an image that had no size while the element was parsed. A size that is
    // already set stays.
    if (width < 0.0f && cw > 0)
        SetWidth(static_cast<float>(cw));
    if (height < 0.0f && ch > 0)
        SetHeight(static_cast<float>(ch));
    if (cw < 0 || ch < 0)
        Opal::LogPrintf("ERROR: OpalAnimation::Sprite: wrong image size: %s", image_name.c_str());
}

void Sprite::SetImageByName(const KString& imageName, Opal::ObjectLibrary* library, bool resize)
{
    // The name is kept even without a library, so it can still be written out; the current image
    // then stays as it is.
    image_name = imageName;
    if (library != nullptr)
        SetImage(library->GetImage(imageName), resize);
}

void Sprite::SetImage(const Opal::SharedItem<Opal::Image>& handle, bool resize)
{
    // Callers may pass this sprite's own image, for example just to resize, and then there is
    // nothing to assign.
    if (&handle != &image)
        image = handle;
    if (!resize)
        return;
    if (HasImage() && image->GetWidth() > 0 && image->GetHeight() > 0) {
        SetWidth(static_cast<float>(image->GetCelWidth()));
        SetHeight(static_cast<float>(image->GetCelHeight()));
    } else {
        // Back to unset, so that Init can take the size once the image has one.
        SetWidth(-1.0f);
        SetHeight(-1.0f);
    }
}

void Sprite::SetCelWrapped(float value)
{
    if (!HasImage() || value < 0.0f)
        return;
    const int count = image->GetCelCount();
    if (count <= 0)
        return;
    // The fraction is cut off before wrapping: 7.9 with 3 cels gives 7 % 3 = 1.
    SetCel(static_cast<int>(value) % count);
}

// A chosen cel wins; otherwise the image picks one from the object's time multiplied by 100, so a
// time of 1.5 is passed as 150.
int Sprite::GetCel()
{
    const float value = GetAnimationValue(0);
    if (value >= 0.0f)
        return static_cast<int>(value);
    if (!HasImage())
        return 0;
    return image->GetAnimCel(static_cast<int>(GetTime() * 100.0f));
}

// A negative index gives control back to the time-driven animation. The index is not checked
// against the cel count; SetCelWrapped does that.
void Sprite::SetCel(int index)
{
    SetAnimationValue(0, static_cast<float>(index));
}

}  // namespace OpalAnimation
