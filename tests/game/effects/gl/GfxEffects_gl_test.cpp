// The board's effects drawn on the OpenGL back end over the board's
// painter, at fixed times with fixed random seeds and flat-colour pictures
// (BoardTestImages), each compared with its committed golden image
// (tests/support/render/GoldenImage.h; scripts/update_golden.sh writes them
// anew, their generator being this test):
// - a board mid-sweep: a row sweep's rockets, two fluid ribbons and a bolt
//   of lightning;
// - three coins on their curves with their trails, a group of four
//   collapsing into its bomb half-way, and a striped picture waving on a
//   mesh grid.

#include "tests/support/gl/GLTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/render/KBatch.h"
#include "game/boardview/BoardPainter.h"
#include "game/effects/GfxBonusEffects.h"
#include "game/effects/GfxFluids.h"
#include "game/effects/GfxFlyBezier.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLightning.h"
#include "game/effects/GfxMatchEffects.h"
#include "game/effects/MeshEffects.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/GameMatchServicesDouble.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/GLAppFixture.h"
#include "tests/support/render/GoldenImage.h"

using namespace gltest;

namespace {

constexpr int kLeft = 20;
constexpr int kTop = 20;
constexpr int kAreaWidth = 8 * 64 + 2 * kLeft;
constexpr int kAreaHeight = 8 * 64 + 2 * kTop;
const std::string kGolden = std::string(VELTRA_FIXTURES) + "/game/effects/board_mid_sweep_golden.png";
const std::string kFlightsGolden = std::string(VELTRA_FIXTURES) + "/game/effects/flights_collapse_mesh_golden.png";

// An 8 x 8 board of five colours in diagonal stripes.
std::vector<std::string> BoardRows()
{
    std::vector<std::string> rows(8, std::string(8, '1'));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            rows[size_t(r)][size_t(c)] = char('1' + (c + 2 * r) % 5);
    return rows;
}

// Vertical stripes, 8 px each, in two colours: bends show in them.
std::unique_ptr<Opal::ImageBase> Stripes(KRenderSystem* device, int width, int height)
{
    auto image = std::make_unique<Opal::ImageBase>(device);
    Opal::CountedRef<uint32_t[]> bits;
    bits.Allocate(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits.Get()[size_t(y) * size_t(width) + size_t(x)] = (x / 8) % 2 ? 0xFFF0C030u : 0xFFF0F0F0u;
    image->SetBits(bits, width, height);
    return image;
}

// The grey frame and the board, then what `more` draws, moved by the margin.
void DrawBoard(Opal::Graphics& g, BoardPainter& painter, const std::function<void(Opal::Graphics&)>& more)
{
    g.SetLinearFilter(false);
    g.SetColor(Opal::Color(0.5f, 0.5f, 0.5f, 1.0f));
    g.FillRect(0.0f, 0.0f, float(kAreaWidth), float(kAreaHeight));
    g.PushTransform(Opal::Transform(float(kLeft), float(kTop)));
    g.BeginBatch();
    g.SetColorizeImages(true);
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    painter.Draw(g);
    g.EndBatch();
    more(g);
    g.PopTransform();
}

class EffectsGoldenTest : public testsupport::GLAppFixture<> {};

}  // namespace

TEST_F(EffectsGoldenTest, ABoardMidSweepMatchesTheGoldenImage)
{
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, BoardRows(), {}, {}, {}, {1, 2, 3, 4, 5}, false));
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
        DrawBoard(g, painter, [&](Opal::Graphics& on) { layer.Draw(&on); });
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

TEST_F(EffectsGoldenTest, CoinsACollapseAndAMeshMatchTheGoldenImage)
{
    Opal::SeedRand(5);
    Opal::OpalSRand(5);
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, BoardRows(), {}, {}, {}, {1, 2, 3, 4, 5}, false));
    testsupport::BoardTestImages images(&rs());
    testsupport::GameMatchServicesDouble match;
    BoardPainter painter(t.board, images);
    const std::unique_ptr<Opal::ImageBase> stripes = Stripes(&rs(), 160, 96);
    std::unique_ptr<MeshEffect> flag = MeshEffect::Create("WaveFlag");
    flag->SetGridSize(9, 5);
    flag->SetImage(stripes.get());
    {
        GfxLayer layer;
        layer.SetLibrary(&images);
        layer.SetBrickPainter(&painter);
        const GfxImage coin(images.GetImage(std::string("UI_LABEL_COIN")), false);
        for (int i = 0; i < 3; ++i) {
            auto flight = std::make_unique<GfxFlyCoin>(coin, t.board.GetCellCenter(1 + i, 5),
                                                       t.board.GetCellCenter(7, 0), GfxFunction());
            flight->duration = 0.8f;
            layer.AddGfx(std::move(flight));
        }
        auto step = [&](int times) {
            for (int i = 0; i < times; ++i) {
                layer.OnUpdate(0.01f);
                t.board.Update(0.01f);
            }
        };
        // Fixed times: the coins 0.45 s on their way (about half-way, their
        // trails out), the collapse 0.17 s in (half-way).
        step(28);
        const std::vector<GridCell> group{{1, 6}, {2, 6}, {3, 6}, {4, 6}};
        layer.AddGfx(std::make_unique<GfxMatchCollapse>(t.board, match, group, GridCell{2, 6}));
        step(17);
        flag->Update(0.4f);
        Opal::Graphics g(true);
        DrawBoard(g, painter, [&](Opal::Graphics& on) {
            layer.Draw(&on);
            on.PushTransform(Opal::Transform(300.0f, 20.0f));
            on.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
            flag->Draw(on, false);
            on.PopTransform();
        });
        layer.SetBrickPainter(nullptr);
    }
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kAreaWidth, kAreaHeight, kHeight);
    // The bomb swells over the target cell while the group slides in.
    const uint32_t centre = drawn[size_t(kTop + 6 * 64 + 32) * size_t(kAreaWidth) + size_t(kLeft + 2 * 64 + 32)];
    EXPECT_NE(centre & 0xFFFFFFu, 0x808080u);
    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kAreaWidth, kAreaHeight, kFlightsGolden));
}
