// The board's drawing passes on the recording render device: which pictures
// are drawn, in which order, for a drawn board.

#include "game/boardview/BoardPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/math/Random.h"
#include "engine/render/KBatch.h"
#include "game/outline/BoardOutline.h"
#include "sources/opal/shell/AppRandom.h"
#include "game/board/BoardImageNames.h"
#include "game/boardview/BoardImageSource.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/GlintDouble.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/LayeredBoard.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

// Every name gets its own small image; the source records the names asked
// for and can tell which picture a drawn texture belongs to.
class Images : public BoardImageSource {
public:
    explicit Images(KRenderSystem* device) : m_device(device) {}
    Opal::Image* GetImage(const std::string& name) override
    {
        asked.push_back(name);
        // The index operator adds an empty entry for a new name, which the block below fills once.
        // Later requests for the name get the same image, and the pointers given out stay valid as
        // long as this source lives.
        auto& image = m_images[name];
        if (!image) {
            image = std::make_unique<Opal::ImageBase>(m_device);
            Opal::CountedRef<uint32_t[]> pixels;
            pixels.Allocate(16);
            // All pictures are the same 4 x 4 opaque white, so they differ only by their texture,
            // and a quad wider than 4 must have been scaled.
            std::fill(pixels.Get(), pixels.Get() + 16, 0xFFFFFFFFu);
            image->SetBits(pixels, 4, 4);
            // The texture pointer is the key by which NameOf finds the name again once the device
            // has recorded a draw.
            m_names[image->GetKGraphic()->getTexture(0, true)] = name;
        }
        return image.get();
    }
    std::string NameOf(KTexture* texture) const
    {
        const auto found = m_names.find(texture);
        // A draw whose texture belongs to none of these images comes back as "?", so a test can
        // count such draws instead of missing them.
        return found != m_names.end() ? found->second : std::string("?");
    }
    std::vector<std::string> asked;

private:
    KRenderSystem* m_device;
    std::map<std::string, std::unique_ptr<Opal::ImageBase>> m_images;
    std::map<KTexture*, std::string> m_names;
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
        // Both globals point at members of this fixture, so they are cleared before the members
        // are destroyed.
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
    }

    // The pictures drawn, one entry per quad (two triangles), in order; the
    // draw callback's layers appear as "layer 1" and "layer 10".
    std::vector<std::string> Paint(testsupport::AsciiBoard& t)
    {
        // Each call makes its own images and painter, so nothing but the board itself carries over
        // from one painting to the next. The images are declared first because the painter holds
        // on to them and has to go before they do.
        Images images(&device);
        BoardPainter painter(t.board, images);
        std::vector<std::string> drawn;
        // Moves what the device has recorded so far into the list and empties the record, so that
        // no draw is listed twice. A batched draw counts once for each pair of triangles: 10
        // triangles give five entries of the same name. The max keeps a draw of fewer than two
        // triangles from vanishing.
        auto take = [&] {
            for (const mockrender::MockDraw& d : device.draws)
                for (int i = 0; i < std::max(d.primitiveCount / 2, 1); ++i)
                    drawn.push_back(images.NameOf(d.texture));
            device.draws.clear();
        };
        {
            Opal::Graphics g(true);
            painter.SetDrawCallback([&](Opal::Graphics& graphics, int layer) {
                // Quads still waiting in the batch belong before this layer. Without the flush
                // they would reach the device later and be listed after the layer's name.
                graphics.EndBatch();
                take();
                drawn.push_back("layer " + std::to_string(layer));
            });
            // Drops anything recorded while the painter was being set up, so the list starts with
            // the board's first picture.
            device.draws.clear();
            painter.Draw(g);
            // Collects what was drawn after the last callback. If nothing was, the list ends with
            // that callback's layer name, which the tests use to show that layer 10 comes last.
            g.EndBatch();
            take();
        }
        return drawn;
    }

    // One drawn quad: its picture and its screen bounds.
    struct Quad {
        // The bounds use the board's direction of y, which grows downwards, so top is the smaller
        // value.
        std::string name;
        float left, top, right, bottom;
        float Width() const { return right - left; }
        float CentreX() const { return (left + right) * 0.5f; }
        float CentreY() const { return (top + bottom) * 0.5f; }
    };
    // Like Paint, but it keeps the geometry and sets no draw callback. Each run of six vertices is
    // taken as one quad, and its bounds are the smallest and largest coordinates among them, so a
    // rotated picture gives its enclosing box. A remainder of fewer than six vertices is left out.
    std::vector<Quad> PaintQuads(testsupport::AsciiBoard& t)
    {
        Images images(&device);
        BoardPainter painter(t.board, images);
        device.draws.clear();
        {
            Opal::Graphics g(true);
            painter.Draw(g);
            g.EndBatch();
        }
        std::vector<Quad> quads;
        for (const mockrender::MockDraw& d : device.draws) {
            for (size_t first = 0; first + 6 <= d.vertices.size(); first += 6) {
                // The bounds start inside out, so the first vertex replaces all four of them.
                Quad q{images.NameOf(d.texture), 1e9f, 1e9f, -1e9f, -1e9f};
                for (size_t i = first; i < first + 6; ++i) {
                    q.left = std::min(q.left, d.vertices[i].x);
                    q.right = std::max(q.right, d.vertices[i].x);
                    // The device's y runs opposite to the board's. Negating it makes CentreY
                    // comparable with GetCellCenter.
                    q.top = std::min(q.top, -d.vertices[i].y);
                    q.bottom = std::max(q.bottom, -d.vertices[i].y);
                }
                quads.push_back(q);
            }
        }
        device.draws.clear();
        return quads;
    }
    // Keeps the drawing order, so tests may pick a quad by its index among those of the same name.
    static std::vector<Quad> Named(const std::vector<Quad>& quads, const std::string& name)
    {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (q.name == name)
                out.push_back(q);
        return out;
    }

    mockrender::MockRenderSystem device;
    testsupport::TestAppServices app;
};

size_t Count(const std::vector<std::string>& v, const std::string& name)
{
    return size_t(std::count(v.begin(), v.end(), name));
}

// A name that is not in the list gives v.size(), which is larger than each real index, so a
// comparison with EXPECT_LT fails when its left-hand picture was not drawn.
size_t IndexOf(const std::vector<std::string>& v, const std::string& name)
{
    return size_t(std::find(v.begin(), v.end(), name) - v.begin());
}

}  // namespace

TEST_F(PainterTest, PassesInOrder)
{
    testsupport::AsciiBoard t;
    // The digits are the brick kinds, and the letters put a layer on the cell at the same place:
    // the locker lies on brick 1 at (0, 0), the ground on brick 5 at (1, 1).
    ASSERT_TRUE(t.Build(1, {"123", "456"}, {"L  ", " G "}, {{2, 0, 2}}));
    t.board.GetBoardCell(0, 1).cell.Set(1, CellFlag::Highlight);
    t.board.Select(2, 1, true);
    const auto asked = Paint(t);
    EXPECT_EQ(Count(asked, "?"), 0u);
    // Five tiles: the ground-covered cell shows none.
    EXPECT_EQ(Count(asked, "BOARD_RECT_CELL"), 5u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_LOCKER1"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_GROUND_GROUND"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_WALL"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_CELL_HIGHLIGHT"), 1u);
    EXPECT_EQ(Count(asked, "BOARD_RECT_CELL_SELECTOR"), 1u);
    // Bodies: four bricks (not the locked one, not the covered one).
    size_t bodies = 0;
    // rfind with start position 0 can match only at the beginning, so this tests for the prefix.
    // The comparison adds 1 or 0.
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
    // Brick 1 is locked and has no body in the list, so BRICK_2 stands for the bodies here.
    EXPECT_LT(IndexOf(asked, "BOARD_RECT_CELL_SELECTOR"), IndexOf(asked, "BRICK_2"));
    EXPECT_EQ(asked.back(), "layer 10");
}

TEST_F(PainterTest, TheBoardsGlintFramesTheBrickBodies)
{
    testsupport::AsciiBoard t;
    testsupport::GlintDouble* glint = nullptr;
    // The factory has to be set before Build, since the board's glint is made during it; the
    // pointer is expected to be filled right afterwards.
    t.board.SetGlintFactory(testsupport::MakeGlintFactory(&glint));
    ASSERT_TRUE(t.Build(1, {"12"}, {}));
    ASSERT_NE(glint, nullptr);
    // The draws the device has seen at each mark (the batch flushed first).
    std::vector<std::string> marks;
    std::vector<std::size_t> drawsAt;
    // Paint empties the device's record at every layer callback, so the two counts can be compared
    // only because no callback falls between the marks. The flush at the second mark brings the
    // bodies' quads into its count.
    glint->framing = [&](Opal::Graphics* g, const char* mark) {
        g->EndBatch();
        marks.push_back(mark);
        drawsAt.push_back(device.draws.size());
    };
    const auto asked = Paint(t);
    EXPECT_EQ(marks, (std::vector<std::string>{"glint begin", "glint end"}));
    ASSERT_EQ(drawsAt.size(), 2u);
    EXPECT_GT(drawsAt[1], drawsAt[0]) << "the brick bodies are drawn inside the frame";
    EXPECT_EQ(asked.back(), "layer 10");
}

TEST_F(PainterTest, HeldAndEmptyBricksAreNotDrawn)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"12", "34"}, {"c ", "I "}));
    // Two separate reasons for drawing no body: brick 2 keeps its kind but is settled, while brick
    // 4 has kind 0 and so no picture. The chained brick 1 still shows its body.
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

TEST_F(PainterTest, ShimmerAndHitShowOnTheirTilesAndExitsShowMarks)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123"}, {"3  "}));
    MatchCell& puzzled = t.board.GetBoardCell(0, 0).cell;
    MatchCell& plain = t.board.GetBoardCell(1, 0).cell;
    t.board.GetBoardCell(2, 0).cell.Set(1, CellFlag::FallerExit);
    puzzled.StartShimmer(0.0f);
    plain.StartShimmer(0.0f);
    plain.StartHit(0.0f);
    // 0.125 s is a quarter of the shimmer's 0.5 s and well within the hit's 0.4 s, so both are
    // running when the board is painted.
    for (MatchCell* c : {&puzzled, &plain})
        c->Update(0.125f);
    const auto drawn = Paint(t);
    // The puzzled picture again for the shimmer; none on the plain tile.
    EXPECT_EQ(Count(drawn, CellImageName(1, 3)), 2u);
    EXPECT_EQ(Count(drawn, CellImageName(1, 1)), 3u);
    EXPECT_EQ(Count(drawn, CellHighlightImageName(1, 2)), 1u);
    // At the exit's first moment one or two of the four marks show.
    const size_t marks = Count(drawn, "BOARD_RECT_FALLER_MARK");
    EXPECT_GE(marks, 1u);
    EXPECT_LE(marks, 2u);
    // Once the animations end nothing extra is drawn.
    for (MatchCell* c : {&puzzled, &plain})
        c->Update(0.5f);
    // 0.125 + 0.5 = 0.625 s have now passed, more than either animation lasts.
    const auto later = Paint(t);
    EXPECT_EQ(Count(later, CellImageName(1, 3)), 1u);
    EXPECT_EQ(Count(later, CellHighlightImageName(1, 2)), 0u);
}

TEST_F(PainterTest, PortalsShowPerIdAndPulse)
{
    testsupport::AsciiBoard t;
    // Entrances and exits pair up: the last cell has both.
    ASSERT_TRUE(t.Build(1, {"123"}, {}, {}, {{0, 0, 1, 0}, {1, 0, 0, 2}, {2, 0, 2, 1}}));
    // Each entry gives column, row, entrance id and exit id, where 0 means none. Entrance 1 at (0,
    // 0) leads to exit 1 at (2, 0), and entrance 2 at (2, 0) to exit 2 at (1, 0): 1 + 1 + 2 = 4
    // pictures.
    EXPECT_EQ(Named(PaintQuads(t), "BOARD_TELEPORT").size(), 4u);
    MatchCell& entrance = t.board.GetBoardCell(0, 0).cell;
    entrance.StartPortalPulse();
    // Half of the pulse's 0.2 s.
    entrance.Update(0.1f);
    const auto portals = Named(PaintQuads(t), "BOARD_TELEPORT");
    ASSERT_EQ(portals.size(), 4u);
    // Halfway through the pulse: 15 % larger (the 4-pixel test picture).
    EXPECT_NEAR(portals[0].Width(), 4.0f * 1.15f, 0.05f);
    // The portals are drawn in cell order, so index 1 is the exit at (1, 0). It has no pulse
    // running and keeps the picture's own width: a pulse affects only the cell it was started on.
    EXPECT_NEAR(portals[1].Width(), 4.0f, 0.01f);
    // The entrance sits 25 below the cell's centre, the exit 25 above.
    EXPECT_NEAR(portals[0].CentreY() - t.board.GetCellCenter(0, 0).y, 25.0f, 1.0f);
    // The operands are swapped compared with the entrance's check, because y grows downwards and
    // the exit lies above the centre; both differences come out as +25.
    EXPECT_NEAR(t.board.GetCellCenter(1, 0).y - portals[1].CentreY(), 25.0f, 1.0f);
}

TEST_F(PainterTest, GoldShowsBelowLevelThreeAndCracksOnlyWhileBreaking)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123"}, {"GGG"}));
    // The three grounds cover one case each: gold worn down to level 1, gold still at level 3, and
    // plain ground that is breaking.
    t.board.GetBoardCell(0, 0).ground.Set(1, GroundFlag::Gold, 0, 0, 0);
    t.board.GetBoardCell(1, 0).ground.Set(3, GroundFlag::Gold, 0, 0, 0);
    MatchGround& breaking = t.board.GetBoardCell(2, 0).ground;
    breaking.StartBreak();
    breaking.Update(0.1f);
    const auto drawn = Paint(t);
    size_t gold = 0;
    size_t glint = 0;
    for (const std::string& n : drawn) {
        // The glint's names begin with the gold's own prefix, so the "_FLY" part has to be looked
        // for to count the two apart.
        if (n.rfind("BOARD_RECT_GROUND_GOLD", 0) == 0)
            (n.find("_FLY") != std::string::npos ? glint : gold)++;
    }
    // Only the level 1 cell adds to these two counts; the gold at level 3 stays hidden.
    EXPECT_EQ(gold, 1u);
    EXPECT_EQ(glint, 1u);
    EXPECT_EQ(Count(drawn, "BOARD_RECT_GROUND_CRACKS"), 1u);
    // The stones of level 3 show on the worn-down gold's neighbour.
    size_t stones = 0;
    // Only names ending in B are counted. Reading back() needs a string that is not empty, which
    // holds because the prefix is tested first.
    for (const std::string& n : drawn)
        stones += n.rfind("BOARD_RECT_GROUND_STONES", 0) == 0 && n.back() == 'B';
    EXPECT_EQ(stones, 1u);
    // Brings the break to 0.6 s in all, after which the cracks are gone.
    breaking.Update(0.5f);
    EXPECT_EQ(Count(Paint(t), "BOARD_RECT_GROUND_CRACKS"), 0u);
}

TEST_F(PainterTest, PushFlashAndShakeMoveThePictures)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"123"}, {"  L"}));
    MatchBrick& pushed = t.board.GetBrick(0, 0);
    MatchBrick& shaken = t.board.GetBrick(1, 0);
    MatchBrick& locked = t.board.GetBrick(2, 0);
    pushed.StartPulse(0.0f, 1.0f, 0.0f);
    shaken.StartShake(0.0f);
    locked.StartFlash(0.0f);
    // Each time falls inside its own animation, so all three effects are visible in a single
    // painting.
    pushed.Update(0.2f);
    shaken.Update(0.02f);
    locked.Update(0.05f);
    const auto quads = PaintQuads(t);
    const auto body1 = Named(quads, BrickImageName(1));
    const auto body2 = Named(quads, BrickImageName(2));
    const auto locker = Named(quads, "BOARD_RECT_LOCKER1");
    ASSERT_EQ(body1.size(), 1u);
    ASSERT_EQ(body2.size(), 1u);
    ASSERT_EQ(locker.size(), 1u);
    // Pushed 80 f (1 - f) to the right, f = 0.2 / 0.45.
    const float f = 0.2f / 0.45f;
    // With f = 0.444 the push is 80 x 0.444 x 0.556, about 19.8 pixels. The product is 0 at both f
    // = 0 and f = 1, so the brick leaves its cell's centre and comes back to it, with the peak of
    // 20 pixels halfway.
    EXPECT_NEAR(body1[0].CentreX() - t.board.GetCellCenter(0, 0).x, 80.0f * f * (1.0f - f), 0.6f);
    // Shaken by up to 3 pixels up and left.
    const float dx = body2[0].CentreX() - t.board.GetCellCenter(1, 0).x;
    // The allowed range from -3 to 0 is widened by 0.6 on both sides, the same tolerance as for
    // the push.
    EXPECT_LE(dx, 0.6f);
    EXPECT_GE(dx, -3.6f);
    // The locker swells with the flash.
    EXPECT_GT(locker[0].Width(), 4.2f);
}

TEST_F(PainterTest, PicturesOnOnePageDrawInFewRuns)
{
    // The runs break only where the blending changes (the additive glints
    // and flashes) or an untextured fill comes between.
    struct Case {
        bool layered;
        size_t most;
    };
    // A plain 13 x 10 board must come out as a single draw, while one with every layer may take up
    // to six.
    for (const Case& c : {Case{false, 1u}, Case{true, 6u}}) {
        SCOPED_TRACE(c.layered);
        testsupport::AsciiBoard t;
        if (c.layered) {
            ASSERT_TRUE(testsupport::BuildLayeredBoard(t));
        } else {
            ASSERT_TRUE(t.Build(1, std::vector<std::string>(10, "1234512345123")));
        }
        // The same seeds give the probe and the painter the same variants.
        Opal::SeedRand(7);
        Opal::OpalSRand(7);
        testsupport::BoardNameCollector collector;
        {
            // The probe is constructed but never draws. Setting it up is enough to make it ask for
            // its pictures, and the collector notes the names from which the shared page is then
            // built.
            BoardPainter probe(t.board, collector);
        }
        Opal::SeedRand(7);
        Opal::OpalSRand(7);
        testsupport::BoardTestImages images(&device, collector.names);
        // Seeded once more directly before the painter, so it starts from the same random state as
        // the probe whatever has used the generators in between. A different state could choose
        // variants whose names were not collected.
        Opal::SeedRand(7);
        Opal::OpalSRand(7);
        BoardPainter painter(t.board, images);
        BoardOutline outline(t.board);
        painter.SetOutline(outline);
        const std::vector<PathArrows> paths = testsupport::LayeredBoardArrows(t);
        // The painter is given a pointer, so the paths have to stay alive until the drawing is
        // done.
        painter.SetPaths(&paths);
        device.draws.clear();
        {
            Opal::Graphics g(true);
            // One batch spans the whole drawing, so neighbouring quads from the same page can be
            // joined into one draw.
            g.BeginBatch();
            painter.Draw(g);
            g.EndBatch();
        }
        EXPECT_LE(device.draws.size(), c.most);
        // Without a lower bound, a board that drew nothing would pass the check above.
        EXPECT_GE(device.draws.size(), 1u);
    }
}
