// A board mid-sweep drawn on the OpenGL back end: the board's painter, then
// its effect layer with a row sweep's rockets, two fluid ribbons and a bolt
// of lightning, all at a fixed time, with flat-colour pictures
// (BoardTestImages), compared with the committed golden image
// (tests/support/render/GoldenImage.h; scripts/update_golden.sh writes it
// anew, its generator being this test).

#include "tests/engine/render/gl/GLTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/render/KBatch.h"
#include "game/boardview/BoardPainter.h"
#include "game/effects/GfxBonusEffects.h"
#include "game/effects/GfxFluids.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLightning.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/GameMatchServicesDouble.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/GoldenImage.h"

using namespace gltest;

namespace {

constexpr int kLeft = 20;
constexpr int kTop = 20;
constexpr int kAreaWidth = 8 * 64 + 2 * kLeft;
constexpr int kAreaHeight = 8 * 64 + 2 * kTop;
const std::string kGolden = std::string(VELTRA_FIXTURES) + "/game/effects/board_mid_sweep_golden.png";

class EffectsGoldenTest : public GLFixture {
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
    testsupport::TestAppServices app;
};

}  // namespace

TEST_F(EffectsGoldenTest, ABoardMidSweepMatchesTheGoldenImage)
{
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    testsupport::AsciiBoard t;
    std::vector<std::string> rows(8, std::string(8, '1'));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            rows[size_t(r)][size_t(c)] = char('1' + (c + 2 * r) % 5);
    ASSERT_TRUE(t.Build(1, rows, {}, {}, {}, {1, 2, 3, 4, 5}, false));
    testsupport::BoardTestImages images(&rs());
    testsupport::GameMatchServicesDouble match;
    BoardPainter painter(t.board, images);
    {
        GfxLayer layer;
        layer.SetLibrary(&images);
        layer.SetBrickPainter(&painter);
        layer.AddGfx(std::make_unique<GfxBricksRowCol>(GridCell{3, 4}, 0, 7, false, match, t.board));
        // Two ribbons without their random wait, so that both run now.
        for (GridCell c : {GridCell{6, 1}, GridCell{1, 7}})
            layer.AddGfx(std::make_unique<GfxFluids>(t.board.GetCellCenter(3, 4),
                                                     t.board.GetCellCenter(c.column, c.row), GfxFunction()));
        layer.AddGfx(std::make_unique<GfxLightningLine>(t.board.GetCellCenter(0, 0), t.board.GetCellCenter(7, 7), 0.2f,
                                                        0.0f, 1.0f));
        // A fixed time, 0.14 s: the rockets on their way out, the ribbons'
        // heads almost there, the bolt growing.
        for (int i = 0; i < 14; ++i) {
            layer.OnUpdate(0.01f);
            t.board.Update(0.01f);
        }
        Opal::Graphics g(true);
        g.SetLinearFilter(false);
        g.SetColor(Opal::Color(0.5f, 0.5f, 0.5f, 1.0f));
        g.FillRect(0.0f, 0.0f, float(kAreaWidth), float(kAreaHeight));
        g.PushTransform(Opal::Transform(float(kLeft), float(kTop)));
        g.BeginBatch();
        g.SetColorizeImages(true);
        g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        painter.Draw(g);
        g.EndBatch();
        layer.Draw(&g);
        g.PopTransform();
        layer.SetBrickPainter(nullptr);
    }
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kAreaWidth, kAreaHeight, kHeight);
    // The orange rockets are out on the row, away from the bonus cell.
    int orange = 0;
    for (int x = 0; x < kAreaWidth; ++x) {
        const uint32_t p = drawn[size_t(kTop + 4 * 64 + 32) * size_t(kAreaWidth) + size_t(x)];
        orange += (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 100 && ((p >> 8) & 0xFF) < 160 && ((p >> 16) & 0xFF) < 60;
    }
    EXPECT_GT(orange, 0);
    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kAreaWidth, kAreaHeight, kGolden));
}
