// A 13 x 10 board with every cell layer, walls and conveyor arrows drawn on
// the OpenGL back end with flat-colour pictures (BoardTestImages.h) and
// compared with the committed golden image: pixels whose 3 x 3 neighbourhood
// in the golden is one colour must match exactly, all others within 2 per
// channel. VELTRA_UPDATE_GOLDEN=1 writes the golden image anew from the
// drawing (its generator is this test).

#include "tests/engine/render/gl/GLTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "engine/image/KImageHandlerPng.h"
#include "engine/math/Random.h"
#include "engine/render/KBatch.h"
#include "game/board/PathArrows.h"
#include "game/boardview/BoardPainter.h"
#include "game/outline/BoardOutline.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/LayeredBoard.h"
#include "tests/support/opal/TestAppServices.h"

using namespace gltest;

namespace {

constexpr int kLeft = 40;
constexpr int kTop = 40;
// The drawn area read back (the window is larger).
constexpr int kAreaWidth = 832 + 2 * kLeft;
constexpr int kAreaHeight = 640 + 2 * kTop;
const std::string kGolden = std::string(VELTRA_FIXTURES) + "/game/boardview/board_13x10_golden.png";

class BoardGoldenTest : public GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        app.renderSystem = &rs();
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&rs());
    }
    void TearDown() override
    {
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        GLFixture::TearDown();
    }
    // The drawn area, rows top to bottom, RGBA bytes.
    std::vector<unsigned char> ReadBack()
    {
        std::vector<unsigned char> rows(size_t(kAreaWidth) * size_t(kAreaHeight) * 4u);
        std::vector<unsigned char> flipped(rows.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, kHeight - kAreaHeight, kAreaWidth, kAreaHeight, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        const size_t stride = size_t(kAreaWidth) * 4u;
        for (int y = 0; y < kAreaHeight; ++y)
            std::copy_n(flipped.begin() + ptrdiff_t(size_t(kAreaHeight - 1 - y) * stride), stride,
                        rows.begin() + ptrdiff_t(size_t(y) * stride));
        return rows;
    }
    testsupport::TestAppServices app;
};

bool WritePng(const std::string& path, const std::vector<unsigned char>& rgba)
{
    KPixelArray pixels;
    pixels.Allocate(size_t(kAreaWidth) * size_t(kAreaHeight));
    for (size_t i = 0; i < size_t(kAreaWidth) * size_t(kAreaHeight); ++i)
        pixels.Get()[i] =
            uint32_t(rgba[i * 4]) | uint32_t(rgba[i * 4 + 1]) << 8 | uint32_t(rgba[i * 4 + 2]) << 16 | 0xFF000000u;
    KImageBuffer buffer;
    buffer.Set(kAreaWidth, kAreaHeight, true, pixels);
    unsigned char* data = nullptr;
    int size = 0;
    KImageHandlerPng png;
    if (!png.encode(&data, &size, buffer, 0))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return bool(out);
}

}  // namespace

TEST_F(BoardGoldenTest, EveryLayerMatchesTheGoldenImage)
{
    // The random looks (variants, detail angles, glint phases) are fixed by
    // the seeds.
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    testsupport::AsciiBoard t;
    ASSERT_TRUE(testsupport::BuildLayeredBoard(t));
    testsupport::BoardTestImages images(&rs());
    BoardPainter painter(t.board, images);
    BoardOutline outline(t.board);
    painter.SetOutline(outline);
    const std::vector<PathArrows> paths = testsupport::LayeredBoardArrows(t);
    painter.SetPaths(&paths);
    {
        Opal::Graphics g(true);
        g.SetLinearFilter(false);
        // A grey ground so that the shadow band shows outside the board.
        g.SetColor(Opal::Color(0.5f, 0.5f, 0.5f, 1.0f));
        g.FillRect(0.0f, 0.0f, float(kAreaWidth), float(kAreaHeight));
        g.BeginBatch();
        g.SetColorizeImages(true);
        g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        g.PushTransform(Opal::Transform(float(kLeft), float(kTop)));
        painter.Draw(g);
        g.PopTransform();
        g.EndBatch();
    }
    const std::vector<unsigned char> drawn = ReadBack();

    // Independent of the golden: a plain tile's corner, a hole's fill and
    // the background far from the board.
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(kAreaWidth) + size_t(x)) * 4u;
        return Rgba{drawn[i], drawn[i + 1], drawn[i + 2], drawn[i + 3]};
    };
    EXPECT_EQ(at(kLeft + 64 * 2 + 5, kTop + 64 * 7 + 5), (Rgba{0x40, 0x48, 0x80, 255}));
    const Rgba ground = at(2, 2);
    EXPECT_TRUE(near(ground, Rgba{128, 128, 128, 255}, 1));
    // The shadow band darkens the ground just outside the board's edge.
    const Rgba band = at(kLeft + 300, kTop - 4);
    EXPECT_LT(band[0], ground[0] - 20);
    // The hole (columns 6-7, rows 4-5) shows the light translucent fill.
    const Rgba hole = at(kLeft + 64 * 7, kTop + 64 * 5);
    // 250 at alpha 100 over the grey ground.
    EXPECT_TRUE(near(hole, Rgba{176, 176, 176, 255}, 3));

    if (std::getenv("VELTRA_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(WritePng(kGolden, drawn));
        GTEST_SKIP() << "golden image written to " << kGolden;
    }
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden image " << kGolden << " (run with VELTRA_UPDATE_GOLDEN=1)";
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    KImageBuffer golden;
    ASSERT_TRUE(golden.Decode(K_IMAGE_PNG, bytes.data(), int(bytes.size())));
    ASSERT_EQ(golden.GetWidth(), kAreaWidth);
    ASSERT_EQ(golden.GetHeight(), kAreaHeight);
    const uint32_t* g = golden.GetPixels().Get();
    auto expected = [&](int x, int y) {
        const uint32_t p = g[size_t(y) * size_t(kAreaWidth) + size_t(x)];
        return Rgba{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), 255};
    };
    int solidMisses = 0;
    int edgeMisses = 0;
    std::string first;
    for (int y = 0; y < kAreaHeight; ++y) {
        for (int x = 0; x < kAreaWidth; ++x) {
            const Rgba want = expected(x, y);
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1 && solid; ++dx) {
                    const int nx = std::clamp(x + dx, 0, kAreaWidth - 1);
                    const int ny = std::clamp(y + dy, 0, kAreaHeight - 1);
                    solid = expected(nx, ny) == want;
                }
            const Rgba got = at(x, y);
            const bool ok = solid ? got == want : bool(near(got, want, 2));
            if (!ok) {
                (solid ? solidMisses : edgeMisses)++;
                if (first.empty())
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                            near(got, want, solid ? 0 : 2).message();
            }
        }
    }
    EXPECT_EQ(solidMisses, 0) << first;
    EXPECT_EQ(edgeMisses, 0) << first;
}
