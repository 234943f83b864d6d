// PNG samples come out as stored: 16-bit samples are scaled to 8 bits (v *
// 255 / 65535, rounded: the high byte or one more), and gamma and
// colour-space chunks change nothing.
#include <png.h>

#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

class PngTest : public LogTest {};

// libpng hands its output over in pieces of whatever size it likes, so this callback adds to the
// end of the vector and never replaces it. The io pointer is the address of out that writePng
// registers, so that vector must outlive the write struct.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, yet the callback is still needed: given a null flush function, libpng
// falls back to its own, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

struct PngPicture {
    int width;
    int height;
    int bitDepth;                   // 8 or 16
    int colorType;                  // PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_RGB_ALPHA
    double gamma;                   // 0: no gAMA chunk
    bool srgb;                      // an sRGB chunk
    std::vector<unsigned> samples;  // row by row, channel by channel
};

// Writes the picture with libpng's own writer, chunks as asked.
Bytes writePng(const PngPicture& p)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. The empty result then stands for
    // failure, which the test checks before it decodes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), p.bitDepth, p.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (p.gamma > 0)
        png_set_gAMA(png, info, p.gamma);
    if (p.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Writes the header and the chunks set above. gAMA and sRGB have to be set before this call,
    // as they belong ahead of the image data.
    png_write_info(png, info);
    const int channels = p.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    const std::size_t bytesPerSample = p.bitDepth == 16 ? 2 : 1;
    // One packed row, reused for all rows. Two 16-bit RGB pixels take 2 * 3 * 2 = 12 bytes.
    std::vector<png_byte> row(std::size_t(p.width) * channels * bytesPerSample);
    for (int y = 0; y < p.height; ++y) {
        for (std::size_t i = 0; i < std::size_t(p.width) * channels; ++i) {
            const unsigned v = p.samples[std::size_t(y) * p.width * channels + i];
            if (bytesPerSample == 2) {
                // PNG stores 16-bit samples high byte first, so 0x40C0 goes out as 0x40, 0xC0.
                row[2 * i] = png_byte(v >> 8);
                row[2 * i + 1] = png_byte(v);
            } else {
                row[i] = png_byte(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

// The 16-bit values tell rounding from cutting off the low byte. 0x8000 gives 127.502, so 128
// (0x80), and 0x40C0 gives 64.498, so 64 (0x40). 0xFF00 gives 254.008, so 254 (0xFE), where
// keeping the high byte would give 0xFF.
TEST_F(PngTest, SamplesComeOutAsStored)
{
    struct Case {
        const char* what;
        PngPicture picture;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"16-bit RGB scales to 8 bits",
         {2, 1, 16, PNG_COLOR_TYPE_RGB, 0, false, {0x4000, 0x0000, 0xFFFF, 0x8000, 0x0A00, 0x40C0}},
         {rgba(0x40, 0x00, 0xFF), rgba(0x80, 0x0A, 0x40)}},
        {"16-bit RGBA keeps colour and alpha",
         {1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, 0, false, {0x4000, 0x2000, 0x1000, 0x8000}},
         {rgba(0x40, 0x20, 0x10, 0x80)}},
        {"a gamma of 1.0 changes nothing",
         {2, 1, 8, PNG_COLOR_TYPE_RGB, 1.0, false, {10, 20, 30, 200, 128, 1}},
         {rgba(10, 20, 30), rgba(200, 128, 1)}},
        {"a gamma of 0.8 changes nothing",
         {1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0.8, false, {10, 100, 250, 77}},
         {rgba(10, 100, 250, 77)}},
        {"16-bit with a gamma of 1.0",
         {1, 1, 16, PNG_COLOR_TYPE_RGB, 1.0, false, {0x4000, 0x0A00, 0xFF00}},
         {rgba(0x40, 0x0A, 0xFE)}},
        {"an sRGB chunk changes nothing", {1, 1, 8, PNG_COLOR_TYPE_RGB, 0, true, {10, 20, 30}}, {rgba(10, 20, 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = writePng(c.picture);
        // Separates a failure of the writer from one of the decoder under test.
        ASSERT_FALSE(file.empty());
        KImageBuffer image;
        ASSERT_TRUE(decode(image, K_IMAGE_PNG, file));
        EXPECT_EQ(pixelsOf(image), c.expected);
    }
}
