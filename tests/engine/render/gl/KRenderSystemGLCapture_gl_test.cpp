// Saving the back buffer, decoded back with our own codecs.

#include "tests/support/gl/GLTestSupport.h"

#include <filesystem>

#include "engine/image/KImageBuffer.h"
#include "tests/support/temp/TempFolder.h"

using namespace gltest;
namespace fs = std::filesystem;

namespace {

// Reads the whole file and decodes it as the given type. A missing or empty file gives false, so
// the caller stops before it looks at pixels.
bool decodeFile(const std::string& path, KImageType type, KImageBuffer* image)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    return image->Decode(type, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Packs an opaque pixel with red in the lowest byte, the layout the decoded images are compared
// in: pure red is 0xFF0000FF and pure blue 0xFFFF0000.
uint32_t rgba(int r, int g, int b)
{
    return 0xFF000000u | (uint32_t(b) << 16) | (uint32_t(g) << 8) | uint32_t(r);
}

}  // namespace

class KRenderSystemGLCapture : public ::testing::Test {
protected:
    // Must stay declared before the path below, because members are initialised in order and the
    // path is taken from this one.
    TempFolder m_folder{"capture"};
    const std::string folder = m_folder.path();
};

// The back buffer of a 7 x 7 window (rows of 21 bytes: the pack alignment
// matters) in each written format, at its own size.
TEST_F(KRenderSystemGLCapture, OddWidthAtOwnSizeInEveryFormat)
{
    GLWindow gl(7, 7, 0, 512);
    ASSERT_TRUE(gl.create());
    KRenderSystemGL& rs = gl.device;
    rs.setClearColor(0, 0, 0, 1);
    rs.beginFrame(true);
    // The right and bottom edges are not filled: this covers columns 0 to 2 of rows 0 and 1.
    ASSERT_TRUE(fillRect(rs, 0, 0, 3, 2, {255, 0, 0, 255}));  // top-left: red
    ASSERT_TRUE(fillRect(rs, 4, 5, 7, 7, {0, 0, 255, 255}));  // bottom-right: blue

    struct Case {
        KImageType type;
        const char* file;
        bool lossy;
    };
    const Case cases[] = {
        {K_IMAGE_PNG, "shot.png", false},
        {K_IMAGE_BMP, "shot.bmp", false},
        {K_IMAGE_TGA, "shot.tga", false},
        {K_IMAGE_JPG, "shot.jpg", true},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(rs.saveBackBuffer(path.c_str(), c.type, 0, 0)) << c.file;
        KImageBuffer image;
        ASSERT_TRUE(decodeFile(path, c.type, &image)) << c.file;
        ASSERT_EQ(image.GetWidth(), 7);
        ASSERT_EQ(image.GetHeight(), 7);
        // Lossy compression changes pixel values, so for JPEG the size is the last thing compared.
        if (c.lossy)
            continue;
        const uint32_t* p = image.GetPixels().Get();
        // Pixels are indexed as row * 7 + column from the top left, while OpenGL counts rows from
        // the bottom, so a picture saved upside down fails here. Entry 2 * 7 + 0 is the first
        // pixel below the red block and must be black.
        EXPECT_EQ(p[0], rgba(255, 0, 0)) << c.file;
        EXPECT_EQ(p[1 * 7 + 2], rgba(255, 0, 0)) << c.file;
        EXPECT_EQ(p[2 * 7 + 0], rgba(0, 0, 0)) << c.file;
        EXPECT_EQ(p[6 * 7 + 6], rgba(0, 0, 255)) << c.file;
        EXPECT_EQ(p[5 * 7 + 4], rgba(0, 0, 255)) << c.file;
    }
}

// A size of 32 x 16 halves the window's picture, where 0 x 0 keeps its own size. The frame is one
// flat green, so scaling cannot alter a pixel and an exact comparison is possible.
TEST_F(KRenderSystemGLCapture, ScaledAndRefused)
{
    GLWindow gl(64, 32, 0, 512);
    ASSERT_TRUE(gl.create());
    KRenderSystemGL& rs = gl.device;
    rs.setClearColor(0, 1, 0, 1);
    rs.beginFrame(true);

    const std::string scaled = folder + "/half.png";
    ASSERT_TRUE(rs.saveBackBuffer(scaled.c_str(), K_IMAGE_PNG, 32, 16));
    KImageBuffer image;
    ASSERT_TRUE(decodeFile(scaled, K_IMAGE_PNG, &image));
    EXPECT_EQ(image.GetWidth(), 32);
    EXPECT_EQ(image.GetHeight(), 16);
    EXPECT_EQ(image.GetPixels().Get()[5], rgba(0, 255, 0));

    // A format without an encoder, and a file that cannot be written.
    struct Case {
        std::string path;
        int32_t format;
        const char* message;
    };
    const Case cases[] = {
        {folder + "/shot.gif", K_IMAGE_GIF, "OpenGL: failed to encode image in format 4 for saveBackBuffer"},
        {folder + "/no/such/folder/shot.png", K_IMAGE_PNG, "for saveBackBuffer"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(rs.saveBackBuffer(c.path.c_str(), c.format, 0, 0)) << c.path;
        EXPECT_TRUE(log.contains(c.message)) << log.text();
        // A refused save must not leave an empty or partial file behind.
        EXPECT_FALSE(fs::exists(c.path));
    }
}
