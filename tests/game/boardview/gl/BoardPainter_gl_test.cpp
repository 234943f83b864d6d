// A 13 x 10 board with every cell layer, walls and conveyor arrows drawn on
// the OpenGL back end with flat-colour pictures (BoardTestImages.h) and
// compared with the committed golden image (tests/support/render/GoldenImage.h:
// solid regions exact, edges within 2; scripts/update_golden.sh writes it anew
// from the drawing, its generator being this test).

#include "tests/support/gl/GLTestSupport.h"

#include <string>
#include <vector>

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
#include "tests/support/render/GoldenImage.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;

namespace {

constexpr int kLeft = 40;
constexpr int kTop = 40;
// The drawn area read back (the window is larger).
constexpr int kAreaWidth = 832 + 2 * kLeft;
constexpr int kAreaHeight = 640 + 2 * kTop;
const std::string kGolden = std::string(VELTRA_FIXTURES) + "/game/boardview/board_13x10_golden.png";

using BoardGoldenTest = testsupport::GLAppFixture<>;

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
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kAreaWidth, kAreaHeight, kHeight);

    // Independent of the golden: a plain tile's corner, a hole's fill and
    // the background far from the board.
    auto at = [&](int x, int y) {
        const uint32_t p = drawn[size_t(y) * size_t(kAreaWidth) + size_t(x)];
        return Rgba{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), int(p >> 24)};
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

    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kAreaWidth, kAreaHeight, kGolden));
}
