#pragma once

// The drawing display objects' test world: the recording drawing context,
// a generated 400 x 100 atlas of 4 x 2 cels with alpha (each cel a flat
// colour with a transparent top-left pixel), a library that hands it out by
// name, and documents read through the creator registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/DisplayObject/DisplayObjectReader.h"
#include "sources/opal/Animation/Drawables/RegisterDrawables.h"
#include "sources/opal/Animation/DisplayObject/RegisterDisplayObjects.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/sources/opal/Animation/DisplayObject/LayoutDocs.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace drawables_test {

using displayobject_test::FirstElement;
using displayobject_test::ParseDoc;
using displayobject_test::WriteObject;

// The atlas pixel at (x, y): cel index c (0..7, rows of four) gives the
// colour 0xFF000000 | c * 0x101010; the top-left pixel of every cel is clear.
inline uint32_t AtlasPixel(int x, int y, int celWidth, int celHeight)
{
    const int cel = (y / celHeight) * 4 + x / celWidth;
    if (x % celWidth == 0 && y % celHeight == 0)
        return 0u;
    return 0xFF000000u | static_cast<uint32_t>(cel) * 0x101010u;
}

// An image of w x h pixels cut into cols x rows cels on the recording device.
inline Opal::SharedItem<Opal::Image> MakeAtlas(KRenderSystem* device, int w = 400, int h = 100, int cols = 4,
                                               int rows = 2)
{
    auto* image = new Opal::ImageBase(device);
    Opal::CountedRef<uint32_t[]> pixels;
    pixels.Allocate(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.Get()[y * w + x] = AtlasPixel(x, y, w / cols, h / rows);
    image->SetBits(pixels, w, h);
    image->SetCols(cols);
    image->SetRows(rows);
    image->SetCelCount(cols * rows);
    return Opal::SharedItem<Opal::Image>::MakeShared(image);
}

class ImageTestLibrary : public testsupport::TestObjectLibrary {
public:
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        const auto found = images.find(name);
        return found != images.end() ? found->second : Opal::SharedItem<Opal::Image>();
    }
    std::map<KString, Opal::SharedItem<Opal::Image>, Opal::PropertyNameLess> images;
};

class DrawablesTest : public ::testing::Test {
protected:
    DrawablesTest()
    {
        OpalAnimation::RegisterAnimationDisplayObjects();
        OpalAnimation::RegisterDrawables();
        library.images["atlas"] = MakeAtlas(&recorder.device);
    }

    template <class T = OpalAnimation::DisplayObject>
    std::unique_ptr<T> Read(const std::string& xml, Opal::ObjectLibrary* lib = nullptr)
    {
        auto doc = ParseDoc(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(FirstElement(*doc), lib != nullptr ? lib : &library);
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            return nullptr;
        object.release();
        return std::unique_ptr<T>(typed);
    }

    // Renders the object and returns the number of recorded draws.
    std::size_t Render(OpalAnimation::DisplayObject& object)
    {
        recorder.device.draws.clear();
        object.Render(recorder.get());
        recorder.get()->EndBatch();
        return recorder.device.draws.size();
    }

    testsupport::TestLayoutServices layout;
    testsupport::RecordingGraphics recorder;
    ImageTestLibrary library;
};

}  // namespace drawables_test

#include "sources/opal/font/Font.h"

namespace drawables_test {

// A tiny bitmap font: every printable ASCII code point advances 10 pixels,
// lines are 20 high; glyph boxes of 8 x 12 on one page image.
inline std::unique_ptr<Opal::FontRenderer> MakeFixedFont(KRenderSystem* device)
{
    auto font = std::make_unique<Opal::FontRenderer>(15);
    for (uint32_t c = 32; c <= 126; ++c) {
        Opal::FontGlyph g;
        g.code = c;
        g.sx1 = static_cast<int16_t>((c - 32) % 16 * 8);
        g.sy1 = static_cast<int16_t>((c - 32) / 16 * 12);
        g.sx2 = static_cast<int16_t>(g.sx1 + 7);
        g.sy2 = static_cast<int16_t>(g.sy1 + 11);
        g.advance = 10;
        g.height = 20;
        g.y_offset = 4;
        font->glyphs.push_back(g);
    }
    font->height = 20;
    font->ascent = 16;
    font->descent = 4;
    font->pages[0] = MakeAtlas(device, 128, 128, 1, 1);
    return font;
}

}  // namespace drawables_test
