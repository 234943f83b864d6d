#pragma once

// A display object that shows one image, or one cel of a multi-cel image,
// stretched into its rectangle. Registered as "Sprite"; the base of the
// nine-slice image and the progress bar.
//
// The current cel is animation value 0 of the state, so key frames and
// mutators drive it: -1 follows the image's own animation by the object's
// time, 0 or more is a fixed cel. A width or height below 0 is "not given"
// and is taken from the image's cel size (after reading, with SetImage's
// resize flag, or at Init once background loading has finished).

#include <memory>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {
class Image;
class ImageBase;
}  // namespace Opal

namespace OpalAnimation {

class Sprite : public DisplayObject {
public:
    Sprite();
    // Shares the image; the debug mask picture is built again when needed.
    Sprite(const Sprite& other);
    ~Sprite() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    void Draw(Opal::Graphics* graphics) override;
    void FillShape(Opal::Graphics* graphics, const Opal::Color& color) override;
    KString GetTypeName() const override { return "Sprite"; }
    // By the image's pixel mask or geometry inside the cel; by the rectangle
    // without an image.
    bool HitTest(int x, int y) override;
    void Init() override;

    // Keeps the name; with a library also fetches and sets the image.
    virtual void SetImageByName(const KString& imageName, Opal::ObjectLibrary* library, bool resize);
    // With `resize`, the size becomes the image's cel size (-1 x -1 for a
    // missing or empty image); without it the size is left alone.
    virtual void SetImage(const Opal::SharedItem<Opal::Image>& handle, bool resize);
    virtual Opal::SharedItem<Opal::Image> GetImage() const { return image; }
    virtual KString GetImageName() const { return image_name; }
    // The truncated value modulo the cel count; ignored without an image or
    // for a negative value.
    virtual void SetCelWrapped(float value);
    // The fixed cel, or the image's animation cel at the object's time.
    virtual int GetCel();
    virtual void SetCel(int index);
    virtual int GetAlign() const { return align; }
    virtual void SetAlign(int value) { align = value; }

protected:
    // The image, its name, the alignment and the mask flag; the mask
    // picture is built again when needed, as for a copy.
    void RestoreOwnState(const DisplayObject& source) override;
    const std::type_info& RestorableType() const override { return typeid(Sprite); }
    bool HasImage() const { return image.Get() != nullptr; }
    // Takes the size from the image where it is not given.
    void SizeFromImage();

    Opal::SharedItem<Opal::Image> image;
    KString image_name;
    // 0: top-left at the origin; 1: centred on the origin.
    int align = 0;
    std::unique_ptr<Opal::ImageBase> mask_image;
    bool show_mask = false;

private:
    void LoadImageFromElement(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    void BuildMaskImage();
};

// Documents create Sprite by the name "Sprite".
static const OpalAnimation::CDisplayObjectConcreteCreator<Sprite> kSpriteCreator("Sprite", 0);

// The image an element describes by "path" (and its image attributes),
// through the shared image repository: a new entry reads the description and
// loads on the library's loader when there is one (it counts in the library's
// progress), else at once (blocking, with a warning naming the owner). None
// without a repository.
Opal::SharedItem<Opal::Image> LoadElementImage(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library,
                                               const KString& ownerName);

}  // namespace OpalAnimation
