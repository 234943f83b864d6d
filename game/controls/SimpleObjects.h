#pragma once

// Three small building blocks of layouts:
// - "ImageRect" shows a sub-rectangle of a library image ("image",
//   "image_rect": up to four formulas x, y, w, h that may use image_width and
//   image_height); without a size of its own it takes the rectangle's.
// - "Invisible" is a placeholder that draws nothing, or a box of "color"
//   with "debug" (a size of 0 or less counting as 1). It reads only the
//   state attributes and "layout": no properties, mutators or children.
// - "SimpleObject" is a plain container that, with "transform_ignore",
//   draws in absolute coordinates whatever its parents' transforms.
// ImageRect and Invisible write nothing when a layout is saved.

#include "engine/math/Rect.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class ImageRect : public OpalAnimation::DisplayObject {
public:
    ImageRect();
    ImageRect(const ImageRect&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "ImageRect"; }
    void Init() override;

    void SetImage(const Opal::SharedItem<Opal::Image>& image) { m_image = image; }
    void SetImageRect(const KString& text) { m_imageRect = text; }
    int GetImageWidth() const;
    int GetImageHeight() const;
    const Opal::RectF& GetSourceRect() const { return m_source; }
    // The part of the picture drawn from now on (the object's size stays).
    void SetSourceRect(const Opal::RectF& source) { m_source = source; }

private:
    Opal::SharedItem<Opal::Image> m_image;
    KString m_imageRect;
    Opal::RectF m_source{0.0f, 0.0f, -1.0f, -1.0f};
};

// Documents create ImageRect by the name "ImageRect".
static const OpalAnimation::CDisplayObjectConcreteCreator<ImageRect> kImageRectCreator("ImageRect", 0);

class Invisible : public OpalAnimation::DisplayObject {
public:
    Invisible();
    Invisible(const Invisible&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "Invisible"; }

    bool IsDebug() const { return m_debug; }
    const Opal::Color& GetColor() const { return m_color; }

private:
    bool m_debug = false;
    Opal::Color m_color{0.0f, 0.0f, 0.0f, 1.0f};
};

// Documents create Invisible by the name "Invisible".
static const OpalAnimation::CDisplayObjectConcreteCreator<Invisible> kInvisibleCreator("Invisible", 0);

class SimpleObject : public OpalAnimation::DisplayObject {
public:
    SimpleObject();
    SimpleObject(const SimpleObject&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Render(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "SimpleObject"; }
    // The local transform alone with transform_ignore.
    const Opal::Transform& GetWorldTransform() override;

    void SetTransformIgnore(bool flag) { m_transformIgnore = flag; }

private:
    bool m_transformIgnore = false;
};

// Documents create SimpleObject by the name "SimpleObject".
static const OpalAnimation::CDisplayObjectConcreteCreator<SimpleObject> kSimpleObjectCreator("SimpleObject", 0);
