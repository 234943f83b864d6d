// The board's drawing passes on the recording render device: which pictures
// are drawn, in which order, for a drawn board.

#include "game/boardview/BoardPainter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/render/KBatch.h"
#include "game/boardview/BoardImageSource.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

// Every name gets its own small image; the source records the names asked
// for, in order.
class Images : public BoardImageSource {
public:
    explicit Images(KRenderSystem* device) : m_device(device) {}
    Opal::Image* GetImage(const std::string& name) override
    {
        asked.push_back(name);
        auto& image = m_images[name];
        if (!image) {
            image = std::make_unique<Opal::ImageBase>(m_device);
            Opal::CountedRef<uint32_t[]> pixels;
            pixels.Allocate(16);
            std::fill(pixels.Get(), pixels.Get() + 16, 0xFFFFFFFFu);
            image->SetBits(pixels, 4, 4);
            image->GetKGraphic();
        }
        return image.get();
    }
    std::vector<std::string> asked;

private:
    KRenderSystem* m_device;
    std::map<std::string, std::unique_ptr<Opal::ImageBase>> m_images;
};

class PainterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.createGameWindow());
        app.renderSystem = &device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device);
    }
    void TearDown() override
    {
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
    }

    std::vector<std::string> Paint(testsupport::AsciiBoard& t)
    {
        Images images(&device);
        BoardPainter painter(t.board, images);
        painter.SetDrawCallback(
            [&](Opal::Graphics&, int layer) { images.asked.push_back("layer " + std::to_string(layer)); });
        {
            Opal::Graphics g(true);
            painter.Draw(g);
        }
        return images.asked;
    }

    mockrender::MockRenderSystem device;
    testsupport::TestAppServices app;
};

size_t Count(const std::vector<std::string>& v, const std::string& name)
{
    return size_t(std::count(v.begin(), v.end(), name));
}

size_t IndexOf(const std::vector<std::string>& v, const std::string& name)
{
    return size_t(std::find(v.begin(), v.end(), name) - v.begin());
}

}  // namespace

TEST_F(PainterTest, PassesInOrder)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123", "456"}, {"L  ", " G "}, {{2, 0, 2}}));
    t.board.GetBoardCell(0, 1).cell.Set(1, CellFlag::Highlight);
    t.board.Select(2, 1, true);
    const auto asked = Paint(t);
    // Five tiles: the ground-covered cell shows none.
    EXPECT_EQ(Count(asked, "BOARD_RECT_CELL"), 5u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_LOCKER1"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_GROUND_GROUND"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_WALL"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_CELL_HIGHLIGHT"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_CELL_SELECTOR"), 1u);
    // Bodies: four bricks (not the locked one, not the covered one).
    size_t bodies = 0;
    for (const std::string& n : asked)
        bodies += n.rfind("BRICK_", 0) == 0;
    EXPECT_EQ(bodies, 4u);
    // Tiles, layer 1, overlays, ground, walls, marks, selection, bodies, layer 10.
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_CELL"), IndexOf(asked, "layer 1"));
    EXPECT_LT(IndexOf(asked, "layer 1"), IndexOf(asked, "BOARD_RECT_LOCKER1"));
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_LOCKER1"), IndexOf(asked, "BOARD_RECT_GROUND_GROUND"));
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_GROUND_GROUND"), IndexOf(asked, "BOARD_RECT_WALL"));
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_WALL"), IndexOf(asked, "BOARD_RECT_CELL_HIGHLIGHT"));
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_CELL_HIGHLIGHT"), IndexOf(asked, "BOARD_RECT_CELL_SELECTOR"));
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_CELL_SELECTOR"), IndexOf(asked, "BRICK_2"));
    EXPECT_EQ(asked.back(), "layer 10");
    EXPECT_FALSE(device.draws.empty());
}

TEST_F(PainterTest, HeldAndEmptyBricksAreNotDrawn)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"12", "34"}, {"c ", "I "}));
    t.board.GetBrick(1, 0).SetSettled(true);
    t.board.GetBrick(1, 1).SetKind(0);
    const auto asked = Paint(t);
    EXPECT_EQ(Count(asked, "BRICK_2"), 0u);
    EXPECT_EQ(Count(asked, "BRICK_4"), 0u);
    EXPECT_EQ(Count(asked, "BRICK_1"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_CHAIN1"), 1u);
    // Ice of level 1: the backing, then the ice itself.
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_FROZEN0"), IndexOf(asked, "BRICK_3"));
    EXPECT_LT(IndexOf(asked, "BRICK_3"), IndexOf(asked, "BOARD_RECT_FROZEN1"));
}
