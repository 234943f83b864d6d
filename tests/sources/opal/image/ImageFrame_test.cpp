/*
 * Tests ImageFrame, which shows a rectangle of a larger atlas image, and RenderTexture, an image
 * that is drawn into. A frame is parsed from attributes, fetches its atlas by name from the
 * library it was constructed with, and passes hit tests on in atlas coordinates. The fixture's
 * atlas records those coordinates and gives preset answers, so a test sees both where a frame
 * asked and whether it asked at all. The render texture test follows one object from creation to a
 * finished redraw, then tries devices that cannot serve it.
 */
#include "sources/opal/image/ImageFrame.h"

#include <gtest/gtest.h>

#include "engine/render/KGraphic.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/sources/opal/image/ImageTestSupport.h"
#include "tests/support/render/MockRenderSystem.h"

using namespace image_test;
using Opal::ImageBase;
using Opal::ImageFrame;
using Opal::RenderTexture;

namespace {

// An atlas that records the points its hit tests are asked about.
class RecordingAtlas : public ImageBase {
public:
    explicit RecordingAtlas(KRenderSystem* rs) : ImageBase(rs) {}
    bool PixelHitTest(int x, int y) override
    {
        pixelAsked.emplace_back(x, y);
        return hitAnswer;
    }
    int GeometryHitTest(float x, float y) override
    {
        geometryAsked.emplace_back(x, y);
        return geometryAnswer;
    }
    std::vector<std::pair<int, int>> pixelAsked;
    std::vector<std::pair<float, float>> geometryAsked;
    bool hitAnswer = true;
    // Differs from both -1, a miss, and 0, the index of a frame's own first polygon, so the source
    // of an answer can be told from its value.
    int geometryAnswer = 3;
};

class OneImageLibrary : public Opal::ImageLibrary {
public:
    explicit OneImageLibrary(Opal::Image* image) : image(image) {}
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        // Counted before the name is compared, so failed lookups count too.
        ++lookups;
        if (name != "atlas")
            return {};
        // The atlas is a member of the fixture and not a heap object, so no holder of this item
        // may delete it.
        return Opal::SharedItem<Opal::Image>(image, false);
    }
    Opal::Image* image;
    int lookups = 0;
};

class FrameTest : public files_test::ResourceTest {
protected:
    void Read(ImageFrame& frame, const std::string& attributes)
    {
        Element e = ParseElement("<ImageFrame " + attributes + "/>", "ImageFrame");
        ASSERT_TRUE(e.node.IsValid());
        // No library is passed here; the frame finds its atlas through the one given to its
        // constructor.
        frame.ParseDOM(e.node, nullptr, "");
    }
    // The order of these members matters: the atlas takes the device's address and the library
    // takes the atlas's, and destruction runs in reverse.
    mockrender::MockRenderSystem device;
    RecordingAtlas atlas{&device};
    OneImageLibrary library{&atlas};
};

}  // namespace

// Width and height are the source size divided by the retina scale, 64 x 32 at scale 2 giving 32 x
// 16, and swapped when the frame is rotated. The source offset stays in atlas pixels, neither
// scaled nor swapped.
TEST_F(FrameTest, SizesFollowRotationAndRetinaScale)
{
    struct Case {
        const char* attributes;
        int width, height;
    } cases[] = {
        {"source_rect='10, 20, 64, 32' retina_scale='2'", 32, 16},
        {"source_rect='10, 20, 64, 32' retina_scale='2' rotated='true'", 16, 32},
        {"source_rect='10;20;64;32'", 64, 32},
        {"source_rect='10 20 64 32' retina_scale='0'", 64, 32},  // 0 counts as 1
    };
    for (const Case& c : cases) {
        ImageFrame frame(&library);
        Read(frame, c.attributes);
        EXPECT_EQ(frame.GetWidth(), c.width) << c.attributes;
        EXPECT_EQ(frame.GetHeight(), c.height) << c.attributes;
        EXPECT_EQ(frame.GetSourceOffset(), (Opal::ImageOffset{10, 20})) << c.attributes;
        EXPECT_TRUE(frame.IsImageFrame());
    }
    ImageFrame frame(&library);
    // Numbers missing from source_rect stay 0, and a frame does not take over a path attribute.
    Read(frame, "source_rect='5, 6' path='ignored'");
    EXPECT_EQ(frame.sourceRect, Opal::RectD(5, 6, 0, 0));
    EXPECT_EQ(frame.path, "");
    frame.SetRetinaScale(-3.0f);
    EXPECT_EQ(frame.GetRetinaScale(), -3.0f);  // stored as given
    frame.sourceRect = Opal::RectD(0, 0, 30, 30);
    // A negative scale counts as 1 for the size, just as zero does, although the getter returns it
    // unchanged.
    EXPECT_EQ(frame.GetWidth(), 30);
}

// GetDrawInfo answers in one call what the drawing context would otherwise
// ask the getters one by one: both must agree for every kind of image.
TEST_F(FrameTest, DrawInfoAgreesWithTheGetters)
{
    // Taking the base type lets the same checks run on frames and on the atlas through virtual
    // calls.
    auto expectSame = [](Opal::Image& image) {
        const Opal::ImageDrawInfo info = image.GetDrawInfo();
        EXPECT_EQ(info.picture, image.GetKGraphic());
        EXPECT_EQ(info.width, image.GetWidth());
        EXPECT_EQ(info.height, image.GetHeight());
        EXPECT_EQ(info.wrapMode, image.GetWrapMode());
        EXPECT_EQ(info.offset, image.GetSourceOffset());
        EXPECT_EQ(info.retinaScale, image.GetRetinaScale());
        EXPECT_EQ(info.frame, image.IsImageFrame());
        EXPECT_EQ(info.rotated, image.IsRotated());
        EXPECT_EQ(info.noBlend, image.GetNoBlend());
    };
    // A value other than the default 0, so that draw info which leaves the wrap mode unset would
    // be noticed.
    atlas.SetWrapMode(1);
    // At scale 1.5 the 33 x 17 rectangle comes to 22 x 11.33, so both routes must treat the
    // fraction alike. The missing atlas covers a frame without a picture.
    const char* cases[] = {
        "image='atlas' source_rect='10, 20, 64, 32'",
        "image='atlas' source_rect='10, 20, 64, 32' retina_scale='2' rotated='true'",
        "image='atlas' source_rect='3, 4, 33, 17' retina_scale='1.5'",
        "image='atlas' source_rect='10, 20, 64, 32' retina_scale='0'",
        "image='missing' source_rect='10, 20, 64, 32'",
    };
    for (const char* attributes : cases) {
        // The checks sit in a shared lambda, so without the trace a failure would not say which
        // case it belongs to.
        SCOPED_TRACE(attributes);
        for (bool noBlend : {false, true}) {
            ImageFrame frame(&library);
            Read(frame, attributes);
            frame.SetNoBlend(noBlend);
            expectSame(frame);
        }
    }
    SCOPED_TRACE("the atlas itself");
    atlas.SetRetinaScale(2.0f);
    atlas.SetNoBlend(true);
    expectSame(atlas);
}

TEST_F(FrameTest, AtlasIsResolvedOnFirstUse)
{
    ImageFrame frame(&library);
    Read(frame, "image='atlas' source_rect='0,0,8,8'");
    // Parsing only stores the name, so a frame may be read before its atlas can be found.
    EXPECT_EQ(library.lookups, 0);
    EXPECT_EQ(frame.GetKGraphic(), atlas.GetKGraphic());
    EXPECT_EQ(frame.GetKGraphic(), atlas.GetKGraphic());
    // The second call reuses the atlas found by the first.
    EXPECT_EQ(library.lookups, 1);

    // An atlas that cannot be found is no error: the picture is null and hit tests report a miss.
    ImageFrame orphan(&library);
    Read(orphan, "image='missing' source_rect='0,0,8,8'");
    EXPECT_EQ(orphan.GetKGraphic(), nullptr);
    EXPECT_FALSE(orphan.PixelHitTest(1, 1));
    EXPECT_EQ(orphan.GeometryHitTest(1, 1), -1);
    EXPECT_FALSE(orphan.HasPixelHitMask());
}

TEST_F(FrameTest, HitTestsGoToTheAtlasAtTheFramesPlace)
{
    ImageFrame frame(&library);
    Read(frame, "image='atlas' source_rect='100, 200, 40, 20' retina_scale='2'");
    // Points are scaled and then moved by the frame's origin: 100 + 3 * 2 = 106 and 200 + 4 * 2 =
    // 208. Points outside the frame are turned down before the atlas is asked, which is why just
    // one call is recorded for each kind of test.
    EXPECT_TRUE(frame.PixelHitTest(3, 4));
    EXPECT_FALSE(frame.PixelHitTest(20, 0));  // 40 source pixels: outside
    EXPECT_EQ(frame.GeometryHitTest(1.5f, 2.0f), 3);
    EXPECT_EQ(frame.GeometryHitTest(-0.5f, 2.0f), -1);
    ASSERT_EQ(atlas.pixelAsked.size(), 1u);
    EXPECT_EQ(atlas.pixelAsked[0], std::make_pair(106, 208));
    ASSERT_EQ(atlas.geometryAsked.size(), 1u);
    EXPECT_EQ(atlas.geometryAsked[0], std::make_pair(103.0f, 204.0f));

    // Rotated: stored turned in the atlas; the frame is 20 wide, 40 high.
    ImageFrame turned(&library);
    // For a turned frame, x in the atlas grows with the frame's y, and y shrinks as the frame's x
    // grows. Pixel (0, 0) maps to (100, 200 + 19 - 0), the last of the 20 rows. Geometry uses
    // continuous coordinates and so subtracts from the full 20: (5, 7) maps to (107, 200 + 20 -
    // 5).
    Read(turned, "image='atlas' source_rect='100, 200, 40, 20' rotated='true'");
    atlas.pixelAsked.clear();
    atlas.geometryAsked.clear();
    EXPECT_TRUE(turned.PixelHitTest(0, 0));
    EXPECT_TRUE(turned.PixelHitTest(19, 39));
    EXPECT_FALSE(turned.PixelHitTest(20, 0));
    EXPECT_EQ(turned.GeometryHitTest(5.0f, 7.0f), 3);
    ASSERT_EQ(atlas.pixelAsked.size(), 2u);
    EXPECT_EQ(atlas.pixelAsked[0], std::make_pair(100, 219));
    EXPECT_EQ(atlas.pixelAsked[1], std::make_pair(139, 200));
    EXPECT_EQ(atlas.geometryAsked[0], std::make_pair(107.0f, 215.0f));
}

TEST_F(FrameTest, OwnMaskAndPolygonsComeFirst)
{
    ImageFrame frame(&library);
    Read(frame, "image='atlas' source_rect='0,0,10,10' bitmask='true' geometry='{0,0 5,0 5,5 0,5}'");
    EXPECT_TRUE(frame.HasPixelHitMask());
    // With the atlas set to refuse, a hit can only come from the frame's own mask, which is filled
    // from its polygon.
    atlas.hitAnswer = false;
    EXPECT_TRUE(frame.PixelHitTest(1, 1));
    EXPECT_TRUE(atlas.pixelAsked.empty());
    // Outside the frame's own mask the atlas's mask is still asked.
    EXPECT_FALSE(frame.PixelHitTest(8, 8));
    EXPECT_EQ(atlas.pixelAsked.size(), 1u);
    EXPECT_EQ(frame.GeometryHitTest(1, 1), 0);
    EXPECT_TRUE(atlas.geometryAsked.empty());
}

TEST_F(FrameTest, OwnMaskRefusesNegativeAndHugeRectangles)
{
    struct Case {
        // The last two numbers are width and height, not a second corner, so the first case is -5
        // wide. The second would need a mask of 10000000000 pixels.
        const char* rect;
        bool mask;
    } cases[] = {
        {"-10, 0, -5, 10", false},
        {"0, 0, 100000, 100000", false},
        {"0, 0, 0, 10", false},
        {"0, 0, 16, 16", true},
    };
    for (const Case& c : cases) {
        // Without a library there is no atlas to fall back on, so the answer depends on the
        // frame's own mask alone.
        ImageFrame frame(nullptr);
        Read(frame, std::string("source_rect='") + c.rect + "' bitmask='true' geometry='{0,0 5,0 5,5}'");
        atlas.pixelAsked.clear();
        EXPECT_EQ(frame.PixelHitTest(1, 1), c.mask) << c.rect;
    }
    EXPECT_NE(log().find("no hit mask for a source rectangle of -5 x 10"), std::string::npos);
}

// The rectangle is written with a space after each comma, whatever the input looked like, and
// bitmask is left out for a frame. The row count shows that attributes shared with plain images
// survive too.
TEST_F(FrameTest, WrittenFramesReadBack)
{
    ImageFrame frame(&library);
    Read(frame, "image='atlas' source_rect='1,2,3,4' rotated='true' bitmask='true' export='f' rows='2'");
    const std::string xml = WriteXml(frame);
    EXPECT_EQ(xml.find("<ImageFrame "), 0u) << xml;
    EXPECT_NE(xml.find("source_rect=\"1, 2, 3, 4\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("bitmask"), std::string::npos) << xml;
    ImageFrame back(&library);
    Element e = ParseElement(xml, "ImageFrame");
    back.ParseDOM(e.node, nullptr, "");
    EXPECT_EQ(back.atlasName, "atlas");
    EXPECT_EQ(back.sourceRect, Opal::RectD(1, 2, 3, 4));
    EXPECT_TRUE(back.IsRotated());
    EXPECT_EQ(back.exportName, "f");
    EXPECT_EQ(back.GetRows(), 2);
}

TEST_F(FrameTest, RenderTextureLifecycle)
{
    // Opening the window has to come first, since it sets up the device's capabilities; the last
    // part of this test shows Create failing without them.
    ASSERT_TRUE(device.createGameWindow());
    RenderTexture texture(&device);
    EXPECT_TRUE(texture.NeedsRedraw());
    ASSERT_TRUE(texture.Create(64, 32));
    EXPECT_EQ(texture.GetWidth(), 64);
    EXPECT_EQ(texture.GetHeight(), 32);
    EXPECT_TRUE(texture.HasValidTexture());
    EXPECT_TRUE(texture.NeedsRedraw());
    EXPECT_TRUE(texture.BeginRenderToTarget());
    EXPECT_TRUE(texture.EndRenderToTarget());
    // Only a completed pass clears the flag; creating the texture leaves it set.
    EXPECT_FALSE(texture.NeedsRedraw());
    texture.ClearOnNextBegin();
    KGraphic* picture = texture.GetKGraphic();
    // Pixels from outside are not accepted: compressed data is refused, and SetBits leaves nothing
    // pending, the same picture and the width of 64 instead of 2.
    const unsigned char png[] = {0x89, 'P', 'N', 'G'};
    EXPECT_FALSE(texture.SetCompressedBits(png, sizeof png));
    texture.SetBits(Filled(2, 2, 0), 2, 2);
    EXPECT_FALSE(texture.HasPendingPixels());
    EXPECT_EQ(texture.GetKGraphic(), picture);
    EXPECT_EQ(texture.GetWidth(), 64);

    // With no device each step reports failure instead of crashing, and the texture goes on asking
    // for a redraw.
    RenderTexture none(nullptr);
    EXPECT_FALSE(none.Create(8, 8));
    EXPECT_FALSE(none.BeginRenderToTarget());
    EXPECT_FALSE(none.EndRenderToTarget());
    EXPECT_TRUE(none.NeedsRedraw());

    mockrender::MockRenderSystem noTargets;  // capabilities never set up
    RenderTexture failing(&noTargets);
    EXPECT_FALSE(failing.Create(40, 8));
    // A failed Create leaves the width at 0, while the log names the size that was asked for.
    EXPECT_EQ(failing.GetWidth(), 0);
    EXPECT_NE(log().find("Opal::RenderTexture::Create FAILED: 40 Width 8 Heigth"), std::string::npos);
}
