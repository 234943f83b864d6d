/*
 * Checks how the attributes of an Image element become the state of an ImageBase, and how that
 * state is written back as text. Several tests walk a table of attribute strings, hand each one to
 * the fixture's Read with a fresh image and compare getters and fields, so there no case inherits
 * values from the one before. Other tests look for warnings in the log, resolve paths against
 * files in a temporary game folder or through a small library, and write a description, parse it
 * and write it again.
 */
#include <gtest/gtest.h>

#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageState.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/sources/opal/image/ImageTestSupport.h"

using namespace image_test;
using Opal::AnimInfo;
using Opal::ImageBase;
using Opal::ImageState;

namespace {

class DescriptionTest : public files_test::ResourceTest {
protected:
    // Reads <Image .../> with the given attributes into a fresh image.
    void Read(ImageBase& image, const std::string& attributes, Opal::ImageLibrary* library = nullptr,
              const char* folder = "")
    {
        // The element owns the parsed document that its node points into, so it has to stay in
        // scope until ParseDOM returns.
        Element e = ParseElement("<Image " + attributes + "/>", "Image");
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // an unread image. The attributes are streamed so that the failure names its case.
        ASSERT_TRUE(e.node.IsValid()) << attributes;
        image.ParseDOM(e.node, library, folder);
    }
};

// Expands "~/" to a fixed folder, as the resource library does.
class FolderLibrary : public Opal::ImageLibrary {
public:
    KString ResolvePath(const KString& path) override
    {
        // With "~/hero" the first two characters match and the result is "lib/hero". compare()
        // clamps its range, so an empty or one-character path is simply returned unchanged.
        const std::string& s = path;
        return s.compare(0, 2, "~/") == 0 ? KString("lib/" + s.substr(2)) : path;
    }
    Opal::SharedItem<Opal::Image> GetImage(const KString&) override { return {}; }
};

}  // namespace

// The cel count is rows times cols unless total is given, and total wins wherever it stands in the
// element: 2 x 4 gives 8, with total 7 it gives 7. Attribute names ignore case, and a missing cols
// counts as 1. Text that is no number reads as 0, which leaves no cels.
TEST_F(DescriptionTest, CelGridAndTotals)
{
    struct Case {
        const char* attributes;
        int rows, cols, cels;
    } cases[] = {
        {"rows='2' cols='4'", 2, 4, 8},
        {"total='7' rows='2' cols='4'", 2, 4, 7},
        {"rows='2' cols='4' total='7'", 2, 4, 7},
        {"ROWS='3'", 3, 1, 3},
        {"rows='x'", 0, 1, 0},
    };
    for (const Case& c : cases) {
        ImageBase image(nullptr);
        Read(image, c.attributes);
        EXPECT_EQ(image.GetRows(), c.rows) << c.attributes;
        EXPECT_EQ(image.GetCols(), c.cols) << c.attributes;
        EXPECT_EQ(image.GetCelCount(), c.cels) << c.attributes;
    }
}

// The hit threshold is held within 0 to 255 and the retina scale within 0 to 5. A key that is
// absent keeps its default, 0 and 1, whereas unreadable text such as 'junk' gives 0 and not the
// default.
TEST_F(DescriptionTest, ClampedValues)
{
    struct Case {
        const char* attributes;
        int threshold;
        float retina;
    } cases[] = {
        {"perpixelhit_threshold='300'", 255, 1.0f},
        {"perpixelhit_threshold='-5'", 0, 1.0f},
        {"retina_scale='7'", 0, 5.0f},
        {"retina_scale='-1'", 0, 0.0f},
        {"retina_scale='junk'", 0, 0.0f},
        {"retina_scale='2.5' perpixelhit_threshold='128'", 128, 2.5f},
    };
    for (const Case& c : cases) {
        ImageBase image(nullptr);
        Read(image, c.attributes);
        EXPECT_EQ(image.hitThreshold, c.threshold) << c.attributes;
        EXPECT_EQ(image.retinaScale, c.retina) << c.attributes;
    }
}

TEST_F(DescriptionTest, AnimationKeys)
{
    ImageBase pingPong(nullptr);
    Read(pingPong, "anim='pingpong' rows='1' cols='5' framedelay='40'");
    AnimInfo info = pingPong.GetAnimInfo();
    EXPECT_EQ(info.type, AnimInfo::PingPong);
    // Five cels run forward and then back without repeating either end: 5 + 3 = 8 entries. At a
    // delay of 40 each that makes the 320 checked next.
    EXPECT_EQ(info.frameMap, (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1}));
    EXPECT_EQ(info.totalDuration, 320);

    // An unknown animation name leaves the type at None, and the duration stays 0 although a frame
    // delay was given.
    ImageBase bounce(nullptr);
    Read(bounce, "anim='bounce' cols='4' framedelay='40'");
    EXPECT_EQ(bounce.GetAnimInfo().type, AnimInfo::None);
    EXPECT_EQ(bounce.GetAnimInfo().totalDuration, 0);

    ImageBase delays(nullptr);
    // The per-frame list takes precedence over framedelay, and enddelay then replaces its last
    // entry, 150. The total is 50 + 100 + 400 = 550, and cel 1 covers the times from 50 to 149.
    Read(delays, "ANIM='Loop' total='3' framedelay='100' perframedelay='50,100,150' enddelay='400'");
    info = delays.GetAnimInfo();
    EXPECT_EQ(info.type, AnimInfo::Loop);
    EXPECT_EQ(info.perFrameDelays, (std::vector<int>{50, 100, 400}));
    EXPECT_EQ(info.totalDuration, 550);
    EXPECT_EQ(delays.GetAnimCel(149), 1);
}

TEST_F(DescriptionTest, GeometryText)
{
    ImageBase image(nullptr);
    // Of the four groups, the one with five numbers cannot be split into pairs and the empty one
    // has no points, so two polygons remain. Spaces, commas and semicolons all separate numbers.
    Read(image, "export='hero' geometry='{0,0 10,0 10,10}{ 1 2 3 4 5 }{}{20;20;30;20;30;30;20;20}'");
    const std::vector<Opal::Polygon>& polygons = image.GetGeometry();
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].points.size(), 4u);  // (0, 0) appended
    EXPECT_EQ(polygons[0].points.back(), Opal::Vector2(0, 0));
    EXPECT_EQ(polygons[0].bounds, Opal::RectF(0, 0, 10, 10));
    EXPECT_EQ(polygons[1].points.size(), 4u);  // already closed
    EXPECT_NE(log().find("WARNING: Malformed polygon for image hero"), std::string::npos);
    // The result is the index among the kept polygons, so the fourth group answers as 1. The point
    // (1, 9) lies within the first polygon's bounds but beyond its diagonal, so testing the bounds
    // alone would give a wrong hit.
    EXPECT_EQ(image.GeometryHitTest(9.0f, 1.0f), 0);
    EXPECT_EQ(image.GeometryHitTest(25.0f, 22.0f), 1);
    EXPECT_EQ(image.GeometryHitTest(1.0f, 9.0f), -1);
}

// A percentage is divided by 100, a px value by the size (50 / 200 = 0.25), and a bare number is
// the factor itself. Zero, negative and unreadable values fall back to 1 with a log entry. Empty
// text, or a percentage of a size of 0, gives 1 silently.
TEST_F(DescriptionTest, ScalarTexts)
{
    ImageState state;
    state.exportName = "pic";
    struct Case {
        const char* text;
        int size;
        float factor;
        bool logged;
    } cases[] = {
        {"25%", 200, 0.25f, false}, {"50px", 200, 0.25f, false}, {"1.5", 200, 1.5f, false},
        {"0", 200, 1.0f, true},     {"0%", 200, 1.0f, true},     {"", 200, 1.0f, false},
        {"50%", 0, 1.0f, false},    {"abc", 10, 1.0f, true},     {"-2", 10, 1.0f, true},
    };
    for (const Case& c : cases) {
        // The log keeps the entries of earlier cases, so only its growth tells whether this case
        // logged something.
        const std::string before = log();
        EXPECT_FLOAT_EQ(state.GetScalar(c.text, c.size), c.factor) << c.text;
        const bool logged = log().size() > before.size();
        EXPECT_EQ(logged, c.logged) << c.text;
    }
    EXPECT_NE(log().find("Opal::OpalImageState::GetScalar : ERROR : Scale out of range: pic"), std::string::npos);
}

TEST_F(DescriptionTest, ImagePathsProbeExtensionsAndResolveThroughTheLibrary)
{
    files_test::writeFile(m_game + "/a/pic.jpg", "x");
    files_test::writeFile(m_game + "/a/pic.png", "x");
    files_test::writeFile(m_game + "/a/only.bmp", "x");
    // Both pic.png and pic.jpg exist, so this fixes the preference for png. A path with an
    // extension is kept as given, and so is one for which no file is found.
    EXPECT_EQ(Opal::ResolveImagePath("a/pic"), "a/pic.png");
    EXPECT_EQ(Opal::ResolveImagePath("a/only"), "a/only.bmp");
    EXPECT_EQ(Opal::ResolveImagePath("a/pic.jpg"), "a/pic.jpg");
    EXPECT_EQ(Opal::ResolveImagePath("a/none"), "a/none");

    FolderLibrary library;
    ImageBase image(nullptr);
    // The folder is put in front before the library resolves the path: "~/" + "~/hero" becomes
    // "lib/~/hero", since only the leading "~/" is expanded. The alpha image takes the same route.
    Read(image, "path='~/hero' alphaimage='hero_mask'", &library, "~/");
    EXPECT_EQ(image.GetPath(), "lib/~/hero");
    EXPECT_EQ(image.alphaImage, "lib/hero_mask");
    ImageBase plain(nullptr);
    Read(plain, "path='hero'", nullptr, "gfx/");
    EXPECT_EQ(plain.GetPath(), "gfx/hero");
}

TEST_F(DescriptionTest, LoadProcessingKeys)
{
    struct Case {
        // Colour components are clamped to 0 to 255, a missing fourth one means opaque, and fewer
        // than three leave the colour white. Unknown wrap modes give 0.
        const char* attributes;
        int wrap;
        Opal::Color colour;
    } cases[] = {
        {"wrapmode='mirror'", 2, Opal::Color(1.0f, 1.0f, 1.0f, 1.0f)},
        {"wrapmode='REPEAT' colorize='255,0,0'", 1, Opal::Color(1.0f, 0.0f, 0.0f, 1.0f)},
        {"wrapmode='other' colorize='300,-4,0,128'", 0, Opal::Color(255, 0, 0, 128)},
        {"colorize='1,2'", 0, Opal::Color(1.0f, 1.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        ImageBase image(nullptr);
        Read(image, c.attributes);
        EXPECT_EQ(image.GetWrapMode(), c.wrap) << c.attributes;
        EXPECT_TRUE(image.colorize == c.colour) << c.attributes;
    }
    ImageBase image(nullptr);
    // The value of noalpha goes into companionAlpha without being negated, and a single scale key
    // fills both axes.
    Read(image,
         "noalpha='false' splice='false' mirror_x='true' hue='30' scale='50%' auto_geometry='complex_poly' "
         "bitmask='true'");
    EXPECT_FALSE(image.companionAlpha);
    EXPECT_FALSE(image.GetSplice());
    EXPECT_TRUE(image.mirrorX);
    EXPECT_EQ(image.hue, 30);
    EXPECT_EQ(image.scaleX, "50%");
    EXPECT_EQ(image.scaleY, "50%");
    EXPECT_EQ(image.autoGeometry, "complex_poly");
    EXPECT_TRUE(image.bitmask);
}

TEST_F(DescriptionTest, WrittenDescriptionsReadBack)
{
    ImageBase image(nullptr);
    Read(image,
         "path='gfx/hero.png' export='hero' variant='hd' retina_scale='2' rows='2' cols='3' total='5' "
         "noblend='true' perpixelhit_threshold='9' anim='loop' framedelay='20' begindelay='50' "
         "framemap='0,2,4' geometry='{0,0 4,0 4,4}' alphaimage='gfx/hero_a.png' noalpha='false' "
         "splice='false' wrapmode='mirror' colorize='10,20,30,40' mirror_y='true' hue='7' scale_x='50%' "
         "auto_geometry='bounding_poly' bitmask='true'");
    const std::string xml = WriteXml(image);
    EXPECT_EQ(xml.find("<Image "), 0u) << xml;
    EXPECT_NE(xml.find("noalpha=\"0\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("wrapmode=\"mirror\""), std::string::npos) << xml;
    // The closing quote in the searched text matters: it shows that the .png ending is gone.
    EXPECT_NE(xml.find("path=\"gfx/hero\""), std::string::npos) << xml;
    // Three points went in and four come out, because parsing closed the polygon.
    EXPECT_EQ(Opal::ImageState::FormatGeometry(image.GetGeometry()), "{ 0.00,0.00 4.00,0.00 4.00,4.00 0.00,0.00  }");
    EXPECT_NE(xml.find("colorize=\"10,20,30,40\""), std::string::npos) << xml;

    // Read back from the xjsn form: the XML writer escapes the second of two
    // spaces as "&nbsp;", which the XML reader does not expand.
    const std::string text = WriteXml(image, Opal::DOMDOC_XJSN);
    ImageBase back(nullptr);
    Element e = ParseElement(text, "Image", Opal::DOMDOC_XJSN);
    ASSERT_TRUE(e.node.IsValid()) << text;
    back.ParseDOM(e.node, nullptr, "");
    EXPECT_EQ(back.GetPath(), "gfx/hero");
    EXPECT_EQ(back.exportName, "hero");
    EXPECT_EQ(back.GetVariant(), "hd");
    EXPECT_EQ(back.retinaScale, 2.0f);
    EXPECT_EQ(back.GetRows(), 2);
    EXPECT_EQ(back.GetCols(), 3);
    EXPECT_EQ(back.GetCelCount(), 5);
    EXPECT_TRUE(back.GetNoBlend());
    EXPECT_EQ(back.hitThreshold, 9);
    EXPECT_EQ(back.GetAnimInfo(), image.GetAnimInfo());
    EXPECT_EQ(back.GetGeometry().size(), 1u);
    EXPECT_EQ(back.alphaImage, "gfx/hero_a");
    EXPECT_FALSE(back.companionAlpha);
    EXPECT_FALSE(back.GetSplice());
    EXPECT_EQ(back.GetWrapMode(), 2);
    EXPECT_TRUE(back.colorize == image.colorize);
    EXPECT_TRUE(back.mirrorY);
    EXPECT_EQ(back.hue, 7);
    EXPECT_EQ(back.scaleX, "50%");
    // Only scale_x was given, so the writer must keep the axes apart instead of emitting a common
    // scale.
    EXPECT_EQ(back.scaleY, "");
    EXPECT_EQ(back.autoGeometry, "bounding_poly");
    EXPECT_TRUE(back.bitmask);
    // Comparing the two texts also catches differences in written values that have no check of
    // their own above.
    EXPECT_EQ(WriteXml(back, Opal::DOMDOC_XJSN), text);
}

TEST_F(DescriptionTest, DefaultsWriteAnEmptyElement)
{
    ImageBase image(nullptr);
    EXPECT_EQ(WriteXml(image), "<Image/>\n");
    // An alpha image named like the image itself is not written.
    image.path = "a/pic.png";
    // Folder and extension differ here; the shared base name "pic" is enough to leave the
    // attribute out.
    image.alphaImage = "b/pic.jpg";
    EXPECT_EQ(WriteXml(image).find("alphaimage"), std::string::npos);
}

TEST_F(DescriptionTest, ExtremeValuesStayBounded)
{
    ImageBase image(nullptr);
    // 100000 x 100000 is far above INT32_MAX, so the cel count has to saturate instead of
    // wrapping. The duration overflows as soon as two frames of 2000000000 are added.
    Read(image, "rows='100000' cols='100000' anim='pingpong' framedelay='2000000000'");
    EXPECT_EQ(image.GetCelCount(), INT32_MAX);
    const AnimInfo info = image.GetAnimInfo();
    EXPECT_LE(info.frameCount, 2 << 16);  // a ping-pong map of at most 65536 frames
    EXPECT_LE(info.frameMap.size(), std::size_t{2} << 16);
    EXPECT_EQ(info.totalDuration, INT32_MAX);
    EXPECT_GE(image.GetAnimCel(123456789), 0);

    ImageBase scaled(nullptr);
    Read(scaled, "scale='100000'");
    // All pixels are opaque, so the miss below cannot come from a transparent one.
    scaled.SetBits(Filled(4, 4, 0xFFFFFFFF), 4, 4);
    EXPECT_EQ(scaled.GetScalar(scaled.scaleX, 4), 100000.0f);
    EXPECT_FALSE(scaled.PixelHitTest(INT32_MAX, INT32_MIN));
}
