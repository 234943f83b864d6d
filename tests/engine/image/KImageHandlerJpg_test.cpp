// JPEG, PNG and WebP through their libraries, and every encoder's refusals.
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// A smooth picture (what a screenshot or photo mostly is).
KImageBuffer smoothImage(int w, int h, bool alpha)
{
    // The gradients divide by w - 1 and h - 1, so both sides must be at least 2.
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(rgba(uint32_t(x * 255 / (w - 1)), uint32_t(y * 255 / (h - 1)), uint32_t((x + y) * 2) & 0xFF,
                              alpha ? uint32_t((x * 3 + y) & 0xFF) : 255u));
    return makeImage(w, h, px, alpha);
}

struct Encoded {
    bool ok = false;
    Bytes bytes;
};

// Copies the encoder's array into the result and deletes it, so callers have nothing to free.
// After a refusal the pointer is neither read nor deleted.
Encoded encode(const KImageBuffer& image, KImageType type, int option)
{
    unsigned char* out = nullptr;
    int size = -1;
    Encoded e;
    e.ok = image.Encode(type, &out, &size, option);
    if (e.ok) {
        e.bytes.assign(out, out + size);
        delete[] out;
    }
    return e;
}

class LibraryCodecsTest : public LogTest {};

}  // namespace

TEST_F(LibraryCodecsTest, JpegRoundTripAtQuality94)
{
    KImageBuffer source = smoothImage(64, 48, false);
    Encoded jpeg = encode(source, K_IMAGE_JPG, 94);
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(KImageBuffer::GetTypeFromData(jpeg.bytes.data(), unsigned(jpeg.bytes.size())), K_IMAGE_JPG);
    int w = 0, h = 0;
    EXPECT_EQ(KImageBuffer::ProbeSize(jpeg.bytes.data(), unsigned(jpeg.bytes.size()), &w, &h), K_IMAGE_JPG);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    KImageBuffer back;
    ASSERT_TRUE(decode(back, K_IMAGE_JPG, jpeg.bytes));
    EXPECT_FALSE(back.HasAlpha());
    // For a peak of 255, 35 dB is a root mean square error of about 4.5 levels, within reach
    // because the picture has no hard edges.
    EXPECT_GT(psnr(pixelsOf(back), pixelsOf(source)), 35.0);

    // Lower quality gives a smaller file; out-of-range qualities are clamped by the library.
    Encoded low = encode(source, K_IMAGE_JPG, 10);
    ASSERT_TRUE(low.ok);
    EXPECT_LT(low.bytes.size(), jpeg.bytes.size());
    EXPECT_TRUE(encode(source, K_IMAGE_JPG, 0).ok);
    EXPECT_TRUE(encode(source, K_IMAGE_JPG, 500).ok);

    // A big noisy picture makes the destination grow.
    std::vector<uint32_t> noise(512 * 512);
    // A fixed seed gives the same noise on each run; the multiplication wraps modulo 2^32, which
    // is well defined for unsigned values.
    uint32_t seed = 1;
    for (uint32_t& p : noise) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    Encoded grown = encode(makeImage(512, 512, noise), K_IMAGE_JPG, 100);
    ASSERT_TRUE(grown.ok);
    // More than 131072 bytes proves that the output was large; the decode below then shows that it
    // is still a readable JPEG.
    EXPECT_GT(grown.bytes.size(), 512u * 512u / 2);
    KImageBuffer noisy;
    EXPECT_TRUE(decode(noisy, K_IMAGE_JPG, grown.bytes));
}

TEST_F(LibraryCodecsTest, PngRoundTripKeepsPixelsAndFindsAlpha)
{
    for (bool alpha : {false, true}) {
        KImageBuffer source = smoothImage(33, 17, alpha);
        Encoded png = encode(source, K_IMAGE_PNG, 0);
        ASSERT_TRUE(png.ok);
        KImageBuffer back;
        ASSERT_TRUE(decode(back, K_IMAGE_PNG, png.bytes));
        EXPECT_EQ(back.HasAlpha(), alpha);
        // PNG is lossless, so the pixels must match exactly, unlike the JPEG comparison above.
        EXPECT_EQ(pixelsOf(back), pixelsOf(source));
    }
}

TEST_F(LibraryCodecsTest, CorruptLibraryDataFails)
{
    Bytes png = readFixture("rgb.png");
    Bytes badCrc = png;
    // The 8-byte signature, 4-byte length, 4-byte type and 13 data bytes put offset 29 on the
    // first byte of the stored checksum.
    badCrc[29] ^= 0xFF;  // inside IHDR: its CRC no longer matches
    // The same buffer goes through all the failures below, and the last check confirms that none
    // of them changed it.
    KImageBuffer image = makeImage(1, 1, {rgba(1, 2, 3)});
    EXPECT_FALSE(decode(image, K_IMAGE_PNG, badCrc));
    EXPECT_TRUE(logged("PNG: error 1: "));
    // Forty bytes keep the signature and the whole header chunk, which ends at 33, but only the
    // first 7 bytes of the next one.
    EXPECT_FALSE(decode(image, K_IMAGE_PNG, Bytes(png.begin(), png.begin() + 40)));
    EXPECT_FALSE(decode(image, K_IMAGE_PNG, Bytes{}));

    Bytes jpeg = readFixture("baseline.jpg");
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    ASSERT_GT(sos, 0u);
    // Keeps everything in front of the scan marker, so the decoder gets a header but no picture
    // data.
    Bytes noScan(jpeg.begin(), jpeg.begin() + long(sos));
    Bytes badHeader = jpeg;
    for (std::size_t i = 0; i + 1 < badHeader.size(); ++i)
        if (badHeader[i] == 0xFF && badHeader[i + 1] == 0xC0) {
            // After the marker come 2 bytes of length, 1 of precision and 2 each of height and
            // width, which puts the component count at offset 9.
            badHeader[i + 9] = 0;  // zero components in the frame
            break;
        }
    // A start marker and a segment that claims 0x0102 = 258 bytes, with only 8 left in the file.
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bytes* bad : {&noScan, &badHeader, &garbage}) {
        EXPECT_FALSE(decode(image, K_IMAGE_JPG, *bad));
    }

    Bytes webp = readFixture("lossy.webp");
    // The size can still be read from the first 40 bytes, so it is the decoding that fails, and
    // the message gives 24 x 16.
    EXPECT_FALSE(decode(image, K_IMAGE_WEBP, Bytes(webp.begin(), webp.begin() + 40)));
    EXPECT_TRUE(logged("WebP: decoding 24 x 16 pixels failed"));
    Bytes badWebp = webp;
    // Offset 12 is the first letter of the chunk name after the 12-byte RIFF header, so the chunk
    // is no longer recognised.
    badWebp[12] ^= 0x55;
    EXPECT_FALSE(decode(image, K_IMAGE_WEBP, badWebp));
    EXPECT_TRUE(logged("WebP: not a WebP image or its header is damaged"));
    EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>{rgba(1, 2, 3)});  // untouched by every failure
}

TEST_F(LibraryCodecsTest, EncoderRefusals)
{
    KImageBuffer image = smoothImage(4, 4, true);
    const struct {
        KImageType type;
        const char* message;  // nullptr: silent
    } refusing[] = {
        {K_IMAGE_GIF, "GIF: encoding isn't supported"},
        {K_IMAGE_PSD, "PSD: encoding isn't supported"},
        {K_IMAGE_WEBP, nullptr},
    };
    for (const auto& c : refusing) {
        std::string before = log();
        EXPECT_FALSE(encode(image, c.type, 90).ok) << c.type;
        std::string added = log().substr(before.size());
        if (c.message)
            EXPECT_NE(added.find(c.message), std::string::npos) << added;
        else
            EXPECT_EQ(added, "");
    }

    // No pixels: every encoder that would read them refuses.
    KImageBuffer empty;
    // Still reports 4 x 4 once its pixels are freed, so an encoder that looked only at the size
    // would go on to read a missing array.
    KImageBuffer freed = smoothImage(4, 4, false);
    freed.FreePixels();
    for (const KImageBuffer* none : {&empty, &freed})
        for (KImageType type : {K_IMAGE_BMP, K_IMAGE_TGA, K_IMAGE_JPG, K_IMAGE_PNG})
            EXPECT_FALSE(encode(*none, type, 90).ok) << type;
    EXPECT_TRUE(logged("BMP: no image to encode"));
    EXPECT_TRUE(logged("PNG: no image to encode"));

    // The JPEG format holds at most 65500 pixels a side.
    KImageBuffer wide = makeImage(70000, 1, std::vector<uint32_t>(70000, rgba(1, 2, 3)));
    EXPECT_FALSE(encode(wide, K_IMAGE_JPG, 90).ok);
}

namespace {

// Offsets in a JPEG file: the frame header (SOF), the first scan's data (just
// past its SOS segment) and the marker that ends that data.
struct JpegLayout {
    std::size_t frame = 0;
    std::size_t scanData = 0;
    std::size_t scanEnd = 0;
};

// Walks the segments from just after the 2-byte start marker. A segment's length counts its own
// two bytes but not the marker, hence the step of 2 + length. If no scan is found, scanData stays
// 0, so callers must check it before they use the offsets.
JpegLayout jpegLayout(const Bytes& b)
{
    JpegLayout l;
    std::size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        const unsigned marker = b[pos + 1];
        const std::size_t length = std::size_t(b[pos + 2]) << 8 | b[pos + 3];
        if (marker == 0xC0 || marker == 0xC2)
            l.frame = pos;
        pos += 2 + length;
        // The bytes after this segment are coded data without a length field, so the walk can't go
        // on past it.
        if (marker == 0xDA) {
            l.scanData = pos;
            break;
        }
    }
    for (l.scanEnd = l.scanData; l.scanEnd + 1 < b.size(); ++l.scanEnd) {
        const unsigned next = b[l.scanEnd + 1];
        // Within coded data 0xFF 0x00 stands for a plain 0xFF byte, a second 0xFF is filler, and
        // 0xD0 to 0xD7 are restart markers. Only another value after 0xFF ends the scan.
        if (b[l.scanEnd] == 0xFF && next != 0 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            break;
    }
    return l;
}

}  // namespace

// A few hundred bytes that end inside the first scan are refused, whatever
// size the header claims; a progressive file cut in a later scan still gives
// the whole picture at a lower quality.
TEST_F(LibraryCodecsTest, JpegThatEndsInsideItsFirstScanIsRefused)
{
    const Bytes baseline = readFixture("baseline.jpg");
    const JpegLayout b = jpegLayout(baseline);
    ASSERT_GT(b.frame, 0u);
    ASSERT_GT(b.scanData, b.frame);
    // Keeps the headers and 8 bytes of picture data, then claims 4096 x 4096 pixels.
    Bytes huge(baseline.begin(), baseline.begin() + long(b.scanData + 8));
    huge[b.frame + 5] = 0x10;  // height 4096
    huge[b.frame + 6] = 0x00;
    huge[b.frame + 7] = 0x10;  // width 4096
    huge[b.frame + 8] = 0x00;
    // Holds all of the scan's coded bytes but not the marker after them, and that too must count
    // as ending inside the scan.
    const Bytes cut(baseline.begin(), baseline.begin() + long(b.scanEnd));
    for (const Bytes* file : std::vector<const Bytes*>{&huge, &cut}) {
        KImageBuffer image;
        std::string before = log();
        EXPECT_FALSE(decode(image, K_IMAGE_JPG, *file)) << file->size() << " bytes";
        EXPECT_NE(log().substr(before.size()).find("JPEG: data ends inside the first scan"), std::string::npos);
    }

    const Bytes progressive = readFixture("progressive.jpg");
    const JpegLayout p = jpegLayout(progressive);
    // Skips the two bytes of the marker that ends the first scan; a file with nothing after it
    // couldn't show a cut in a later scan.
    ASSERT_LT(p.scanEnd + 2, progressive.size()) << "more scans follow the first";
    KImageBuffer whole;
    ASSERT_TRUE(decode(whole, K_IMAGE_JPG, progressive));
    // The first cut removes just the 2-byte end marker, the second also the ten bytes before it.
    for (std::size_t end : {progressive.size() - 2, progressive.size() - 12}) {
        KImageBuffer partial;
        ASSERT_TRUE(decode(partial, K_IMAGE_JPG, Bytes(progressive.begin(), progressive.begin() + long(end)))) << end;
        EXPECT_EQ(partial.GetWidth(), whole.GetWidth());
        EXPECT_EQ(partial.GetHeight(), whole.GetHeight());
    }
}
