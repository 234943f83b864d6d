/*
 * Checks the three ways to tell an image's type without decoding it: by path, by the first bytes,
 * and by a probe that also returns the size. The rules are deliberately compared at their edges,
 * with inputs one byte or one pixel to either side of a limit. Type detection and the probe do not
 * accept the same files: four bytes are enough to name a JPEG, while the probe needs the header up
 * to the stored size. Fixtures supply real files, and ByteWriter makes the headers that need exact
 * values.
 */
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

// The text after the last dot decides, in any case: "dir.png/x.gif" is a GIF. Without a dot the
// whole string is taken as the extension, so "png" matches. Only the listed spellings count, so
// "jpeg" is unknown while "jpg" is not.
TEST(ImageTypeTest, FromExtension)
{
    const struct {
        const char* path;
        KImageType type;
    } cases[] = {
        {"Photo.JPG", K_IMAGE_JPG}, {"a.b/photo.jpg", K_IMAGE_JPG}, {"photo.jpeg", K_IMAGE_UNKNOWN},
        {"png", K_IMAGE_PNG},       {"name.", K_IMAGE_UNKNOWN},     {"", K_IMAGE_UNKNOWN},
        {"x.bmp", K_IMAGE_BMP},     {"x.TGA", K_IMAGE_TGA},         {"dir.png/x.gif", K_IMAGE_GIF},
        {"x.psd", K_IMAGE_PSD},     {"x.WebP", K_IMAGE_WEBP},       {"x.tiff", K_IMAGE_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KImageBuffer::GetTypeFromExtension(c.path), c.type) << c.path;
    EXPECT_EQ(KImageBuffer::GetTypeFromExtension(nullptr), K_IMAGE_UNKNOWN);
}

namespace {

// An 18-byte header with no pixel data: the type is at byte 2, width at 12, height at 14 and the
// 24 bits per pixel at 16, all little-endian.
Bytes tgaHeader(unsigned imageType, unsigned width, unsigned height)
{
    return ByteWriter().raw({0, 0, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0}).u16(width).u16(height).raw({24, 0}).bytes;
}

}  // namespace

// TGA has no signature at its start, so it is recognised by plausible header fields: type 2, a
// width below 5000 and a height above 0. The other formats need their signature whole, hence the
// pairs of full and cut data. A JPEG must have 0xE0 as its fourth byte, and PSD data is not
// recognised although it can be decoded.
TEST(ImageTypeTest, FromData)
{
    const struct {
        const char* what;
        Bytes data;
        KImageType type;
    } cases[] = {
        {"BM, 2 bytes", {'B', 'M'}, K_IMAGE_BMP},
        {"B alone", {'B'}, K_IMAGE_UNKNOWN},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, K_IMAGE_PNG},
        {"PNG cut", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, K_IMAGE_UNKNOWN},
        {"JFIF JPEG", {0xFF, 0xD8, 0xFF, 0xE0}, K_IMAGE_JPG},
        {"Exif JPEG", {0xFF, 0xD8, 0xFF, 0xE1}, K_IMAGE_UNKNOWN},
        {"GIF", {'G', 'I', 'F'}, K_IMAGE_GIF},
        {"RIFF 11", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'}, K_IMAGE_UNKNOWN},
        {"RIFF 12", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, K_IMAGE_WEBP},
        {"TGA type 2", tgaHeader(2, 640, 480), K_IMAGE_TGA},
        {"TGA type 10", tgaHeader(10, 640, 480), K_IMAGE_UNKNOWN},
        {"TGA width 5000", tgaHeader(2, 5000, 480), K_IMAGE_UNKNOWN},
        {"TGA width 4999", tgaHeader(2, 4999, 1), K_IMAGE_TGA},
        {"TGA height 0", tgaHeader(2, 640, 0), K_IMAGE_UNKNOWN},
        {"PSD", {'8', 'B', 'P', 'S', 0, 1}, K_IMAGE_UNKNOWN},
        {"empty", {}, K_IMAGE_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KImageBuffer::GetTypeFromData(c.data.data(), unsigned(c.data.size())), c.type) << c.what;
}

TEST(ImageTypeTest, ProbeSizeOfFixtures)
{
    const struct {
        const char* file;
        KImageType type;
        int width, height;
    } cases[] = {
        {"rgb.png", K_IMAGE_PNG, 24, 16},       {"rgb24.bmp", K_IMAGE_BMP, 24, 16},
        {"baseline.jpg", K_IMAGE_JPG, 24, 16},  {"progressive.jpg", K_IMAGE_UNKNOWN, -7, -7},
        {"plain.gif", K_IMAGE_GIF, 24, 16},     {"rgb24.tga", K_IMAGE_TGA, 24, 16},
        {"lossy.webp", K_IMAGE_WEBP, 24, 16},   {"lossless.webp", K_IMAGE_WEBP, 24, 16},
        {"rle24.tga", K_IMAGE_UNKNOWN, -7, -7}, {"rgb.psd", K_IMAGE_UNKNOWN, -7, -7},
    };
    for (const auto& c : cases) {
        Bytes data = readFixture(c.file);
        ASSERT_FALSE(data.empty()) << c.file;
        // -7 is a size no probe returns for these files, so finding it again proves that an
        // unknown type leaves both outputs untouched.
        int w = -7, h = -7;
        EXPECT_EQ(KImageBuffer::ProbeSize(data.data(), unsigned(data.size()), &w, &h), c.type) << c.file;
        EXPECT_EQ(w, c.width) << c.file;
        EXPECT_EQ(h, c.height) << c.file;
    }
}

TEST(ImageTypeTest, ProbeSizeOfHeaders)
{
    // PNG sizes are big-endian at bytes 16 and 20.
    Bytes png = ByteWriter()
                    .raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13})
                    .text("IHDR")
                    .be32(0x01020304)
                    .be32(7)
                    .bytes;
    int w = 0, h = 0;
    // The four bytes of the width all differ, so a wrong byte order or offset would show.
    EXPECT_EQ(KImageBuffer::ProbeSize(png.data(), unsigned(png.size()), &w, &h), K_IMAGE_PNG);
    EXPECT_EQ(w, 0x01020304);
    EXPECT_EQ(h, 7);
    // The height ends at byte 23, so a PNG needs 24 bytes and 23 are one too few.
    EXPECT_EQ(KImageBuffer::ProbeSize(png.data(), 23, &w, &h), K_IMAGE_UNKNOWN);
    // Both outputs are required: without a place for the width, even a good header gives unknown.
    EXPECT_EQ(KImageBuffer::ProbeSize(png.data(), unsigned(png.size()), nullptr, &h), K_IMAGE_UNKNOWN);

    // A top-down BMP reports its negative height as stored.
    Bytes bmp = ByteWriter().text("BM").u32(0).u32(0).u32(54).u32(40).u32(5).u32(uint32_t(-3)).bytes;
    // The width is at byte 18 and the height at 22, which makes these 26 bytes the shortest header
    // that can be probed; 25 fail below.
    EXPECT_EQ(KImageBuffer::ProbeSize(bmp.data(), unsigned(bmp.size()), &w, &h), K_IMAGE_BMP);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, -3);
    EXPECT_EQ(KImageBuffer::ProbeSize(bmp.data(), 25, &w, &h), K_IMAGE_UNKNOWN);

    // Every cut of a JPEG header ends the segment walk cleanly, and only the
    // whole header gives the size.
    Bytes jpeg = readFixture("baseline.jpg");
    // Looks for the baseline frame marker 0xFF 0xC0, starting after the two-byte start marker. A
    // real match is therefore at 2 or later, and 0 means none was found.
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_GT(sof, 0u);
    // The frame segment holds the marker (2 bytes), length (2), precision (1), height (2) and
    // width (2). The size is thus complete at sof + 9, and the loop ends with that first cut that
    // must succeed.
    for (unsigned cut = 0; cut <= sof + 9; ++cut) {
        // A copy of exactly cut bytes, so that a read past the cut leaves the vector instead of
        // quietly finding the rest of the file.
        Bytes head(jpeg.begin(), jpeg.begin() + cut);
        int pw = 0, ph = 0;
        KImageType t = KImageBuffer::ProbeSize(head.data(), cut, &pw, &ph);
        EXPECT_EQ(t, cut >= sof + 9 ? K_IMAGE_JPG : K_IMAGE_UNKNOWN) << "cut at " << cut;
    }
    // A header that says JFIF at the start but not at bytes 6-10.
    Bytes notJfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'X', 0, 0, 0};
    // The first four bytes are enough for GetTypeFromData to say JPEG, but the probe also wants
    // the full name, and here it reads JFIX.
    EXPECT_EQ(KImageBuffer::ProbeSize(notJfif.data(), unsigned(notJfif.size()), &w, &h), K_IMAGE_UNKNOWN);
}
