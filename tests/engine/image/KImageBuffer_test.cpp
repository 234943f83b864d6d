// Every fixture decodes to the reference picture it was made from.
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// The PNG decoder is the yardstick for the other formats, so a fault there shows up in their tests
// as well. The check is an EXPECT because a fatal ASSERT can't be used in a function that returns
// a value.
std::vector<uint32_t> reference(const char* png)
{
    KImageBuffer image;
    EXPECT_TRUE(decode(image, K_IMAGE_PNG, readFixture(png))) << png;
    return pixelsOf(image);
}

// Grey level ImageMagick's Rec.709 luma gives; compared with a tolerance.
std::vector<uint32_t> greyOf(const std::vector<uint32_t>& rgb)
{
    std::vector<uint32_t> out;
    for (uint32_t p : rgb) {
        double y = 0.212656 * (p & 0xFF) + 0.715158 * ((p >> 8) & 0xFF) + 0.072186 * ((p >> 16) & 0xFF);
        // Adding 0.5 rounds to the nearest level: pure red gives 54.23 and becomes 54.
        uint32_t g = uint32_t(y + 0.5);
        out.push_back(rgba(g, g, g));
    }
    return out;
}

}  // namespace

TEST(ImageFixturesTest, DecodeToTheirReference)
{
    const std::vector<uint32_t> rgb = reference("rgb.png");
    const std::vector<uint32_t> rgbaRef = reference("rgba.png");
    // Stops here if the reference failed to decode, before each row of the table fails for the
    // same reason.
    ASSERT_EQ(rgb.size(), 24u * 16u);
    // PSD files report alpha even when their reference picture has none. Only the CMYK file gets a
    // tolerance, as its colours go through a conversion that rounds. The two PNG rows compare a
    // file with itself, so they really test the size and the alpha flag.
    const struct {
        const char* file;
        KImageType type;
        // Points at one of the two local vectors above, which must stay unchanged while the table
        // is in use.
        const std::vector<uint32_t>* expected;
        bool hasAlpha;
        int tolerance;  // largest channel difference allowed
    } cases[] = {
        {"rgb24.bmp", K_IMAGE_BMP, &rgb, false, 0},
        {"pal8.bmp", K_IMAGE_BMP, &rgb, false, 0},
        {"rle8.bmp", K_IMAGE_BMP, &rgb, false, 0},
        {"os2.bmp", K_IMAGE_BMP, &rgb, false, 0},
        {"rgba32.bmp", K_IMAGE_BMP, &rgbaRef, true, 0},
        {"rgb24.tga", K_IMAGE_TGA, &rgb, false, 0},
        {"rle24.tga", K_IMAGE_TGA, &rgb, false, 0},
        {"rgba32.tga", K_IMAGE_TGA, &rgbaRef, true, 0},
        {"plain.gif", K_IMAGE_GIF, &rgb, false, 0},
        {"interlaced.gif", K_IMAGE_GIF, &rgb, false, 0},
        {"rgb.psd", K_IMAGE_PSD, &rgb, true, 0},
        {"raw.psd", K_IMAGE_PSD, &rgb, true, 0},
        {"rgba.psd", K_IMAGE_PSD, &rgbaRef, true, 0},
        {"cmyk.psd", K_IMAGE_PSD, &rgb, true, 2},
        {"lossless.webp", K_IMAGE_WEBP, &rgbaRef, true, 0},
        {"rgba.png", K_IMAGE_PNG, &rgbaRef, true, 0},
        {"rgb.png", K_IMAGE_PNG, &rgb, false, 0},
    };
    for (const auto& c : cases) {
        KImageBuffer image;
        ASSERT_TRUE(decode(image, c.type, readFixture(c.file))) << c.file;
        EXPECT_EQ(image.GetWidth(), 24) << c.file;
        EXPECT_EQ(image.GetHeight(), 16) << c.file;
        EXPECT_EQ(image.HasAlpha(), c.hasAlpha) << c.file;
        EXPECT_LE(maxChannelDifference(pixelsOf(image), *c.expected), c.tolerance) << c.file;
    }

    KImageBuffer grey;
    ASSERT_TRUE(decode(grey, K_IMAGE_PSD, readFixture("grey.psd")));
    // Allows for rounding in both the fixture's grey conversion and greyOf().
    EXPECT_LE(maxChannelDifference(pixelsOf(grey), greyOf(rgb)), 2);
}

// Lossy files: close to the source (its hard colour edges keep the
// subsampled chroma from doing better).
TEST(ImageFixturesTest, LossyDecodeCloseToTheSource)
{
    const std::vector<uint32_t> rgb = reference("rgb.png");
    const struct {
        const char* file;
        KImageType type;
    } cases[] = {{"baseline.jpg", K_IMAGE_JPG}, {"progressive.jpg", K_IMAGE_JPG}, {"lossy.webp", K_IMAGE_WEBP}};
    for (const auto& c : cases) {
        KImageBuffer image;
        ASSERT_TRUE(decode(image, c.type, readFixture(c.file))) << c.file;
        EXPECT_FALSE(image.HasAlpha());
        std::vector<uint32_t> px = pixelsOf(image);
        // For a peak of 255, 24 dB is a root mean square error of about 16 levels.
        EXPECT_GT(psnr(px, rgb), 24.0) << c.file;
        // A picture without alpha must still have its top byte filled with 255.
        EXPECT_EQ(px[0] >> 24, 255u);
    }
}
