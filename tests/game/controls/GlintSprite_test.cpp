/*
 * Checks a glint that sweeps across a sprite or a game board. SetTiming, SetBlend and SetOffsets
 * describe the sweep, and Update advances one clock from which offset and blend follow. The clock
 * starts below zero by the start delay, runs through the sweep and then the loop delay, and either
 * starts over or finishes. Sprites fill the effect from attributes, a mutator can stop or replay
 * it, and a factory sizes it for a board's grid.
 */
#include "game/controls/GlintSprite.h"

#include <gtest/gtest.h>

#include "game/grid/GridHex.h"
#include "game/grid/GridSquare.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"

namespace {

class GlintTest : public controls_test::GameControlsTest {
protected:
    // The type name can be changed because a GlintLayer element also yields an object that casts
    // to GlintSprite.
    std::unique_ptr<GlintSprite> ReadGlint(const std::string& attributes, const char* type = "GlintSprite")
    {
        return Read<GlintSprite>(std::string("<") + type + " " + attributes + "/>");
    }
};

}  // namespace

TEST_F(GlintTest, ASweepWaitsForItsDelaysFadesInAndOutAndSlides)
{
    GlintEffect glint;
    // The sweep takes 3 seconds after a start delay of 1, with a loop delay of 2, so the clock
    // begins at -1 and a whole cycle ends at 5.
    glint.SetTiming(3.0f, 1.0f, 2.0f);
    glint.SetBlend(0.0f, 0.6f, 0);
    glint.SetOffsets(Opal::PointF(-100.0f, 0.0f), Opal::PointF(200.0f, 30.0f), 0, 0);
    EXPECT_FLOAT_EQ(glint.clock, -1.0f);
    glint.Update(0.5f);
    EXPECT_FLOAT_EQ(glint.offset.x, -100.0f) << "the start delay waits at the start offset";
    EXPECT_FLOAT_EQ(glint.blend, 0.0f);
    glint.Update(1.0f);  // clock 0.5: a sixth of the sweep, half the fade-in
    // A sixth of the way from -100 to 200 is -100 + 50 = -50. The fade-in fills the first third,
    // one second, so the blend is half of 0.6.
    EXPECT_NEAR(glint.offset.x, -50.0f, 1e-3f);
    EXPECT_NEAR(glint.blend, 0.3f, 1e-5f);
    glint.Update(1.0f);  // clock 1.5: the middle third
    EXPECT_NEAR(glint.blend, 0.6f, 1e-5f);
    glint.Update(1.0f);  // clock 2.5: half the fade-out
    EXPECT_NEAR(glint.blend, 0.3f, 1e-5f);
    // At clock 2.5 five sixths of the path are done: 30 * 5 / 6 = 25.
    EXPECT_NEAR(glint.offset.y, 25.0f, 1e-3f);
    glint.Update(1.0f);  // clock 3.5: the loop delay keeps the last values
    EXPECT_NEAR(glint.blend, 0.3f, 1e-5f);
    glint.Update(2.0f);  // past time + loop delay: the next cycle starts at 0
    // The clock would be 5.5, half a second beyond the cycle, but that surplus is dropped.
    EXPECT_FLOAT_EQ(glint.clock, 0.0f);
}

TEST_F(GlintTest, TimeZeroReachesTheEndAtOnceAndALoopDelayWaitsFirst)
{
    GlintEffect plain;
    plain.SetTiming(0.0f, 0.0f, 0.0f);
    plain.SetBlend(0.1f, 0.8f, 0);
    plain.SetOffsets(Opal::PointF(0.0f, 0.0f), Opal::PointF(50.0f, 0.0f), 0, 0);
    plain.Update(0.01f);
    EXPECT_FLOAT_EQ(plain.offset.x, 50.0f);
    EXPECT_FLOAT_EQ(plain.blend, 0.8f);

    // The copy carries the end offset of 50 with it, so timing and offsets are set again before
    // the wait is checked.
    GlintEffect delayed = plain;
    delayed.SetTiming(0.0f, 0.0f, 1.0f);
    delayed.SetOffsets(Opal::PointF(0.0f, 0.0f), Opal::PointF(50.0f, 0.0f), 0, 0);
    delayed.Update(0.5f);
    EXPECT_FLOAT_EQ(delayed.offset.x, 0.0f) << "waits at the start offset during the loop delay";
    // The total of 1.1 seconds is past the loop delay of 1, and with no sweep time the offset
    // jumps straight to the end.
    delayed.Update(0.6f);
    EXPECT_FLOAT_EQ(delayed.offset.x, 50.0f);
}

TEST_F(GlintTest, OnceFinishesAfterItsCycleAndMutGlintReplaysIt)
{
    auto sprite = ReadGlint(
        "name='g' glint_time='1' glint_loop_delay='2' glint_start_delay='0.5' glint_once='true' "
        "glint_blend_max='1'");
    ASSERT_NE(sprite, nullptr);
    sprite->InitAll();
    GlintEffect& glint = sprite->Glint();
    // The steps add up to 3.4 seconds; less the start delay of 0.5 that is 2.9. The cycle ends at
    // 1 + 2 = 3, so a single run also waits out its loop delay before it counts as finished.
    for (int i = 0; i < 34; ++i)
        sprite->Update(0.1f);
    EXPECT_FALSE(glint.finished) << "clock 2.9";
    for (int i = 0; i < 3; ++i)
        sprite->Update(0.1f);
    EXPECT_TRUE(glint.finished);
    EXPECT_TRUE(glint.disabled);

    // Creates the mutator through the registry and fills it from a document, as a layout would.
    // The zero-length update applies it without moving the clock, so the exact clock values
    // checked afterwards hold.
    auto run = [&](const std::string& attributes) {
        auto doc = displayobject_test::ParseDoc("<mutGlint " + attributes + "/>");
        std::unique_ptr<OpalAnimation::Mutator> mutator = OpalAnimation::CreateRegisteredMutator("mutGlint");
        ASSERT_NE(mutator, nullptr);
        mutator->ParseDOM(displayobject_test::FirstElement(*doc), &library);
        sprite->AddMutator(std::move(mutator), false);
        sprite->Update(0.0f);
        EXPECT_FALSE(sprite->HasMutators()) << "a one-shot mutator leaves at once";
    };
    run("active='true' reset='true'");
    EXPECT_FALSE(glint.finished);
    EXPECT_FLOAT_EQ(glint.clock, -0.5f) << "the start delay plays again";
    run("active='false'");
    EXPECT_TRUE(glint.finished);
    EXPECT_TRUE(glint.disabled);
    // A value that a reset would replace with -0.5, so finding it unchanged proves that
    // reset='false' only resumes the glint.
    glint.clock = 0.25f;
    run("active='true' reset='false'");
    EXPECT_FALSE(glint.disabled);
    EXPECT_FLOAT_EQ(glint.clock, 0.25f);

    MutatorGlint describe;
    describe.active = false;
    EXPECT_EQ(describe.Describe(), "{GlintMutator active:false reset:true}");
}

TEST_F(GlintTest, AttributesSetThePausedStateRotationAndRect)
{
    auto paused = ReadGlint("glint_paused='true' glint_time='1'");
    ASSERT_NE(paused, nullptr);
    EXPECT_TRUE(paused->Glint().finished);
    EXPECT_TRUE(paused->Glint().disabled);

    struct Case {
        const char* attributes;
        float rotation;
        bool rotate;
    };
    // Both keys set one rotation and the later one wins. Degrees are converted to radians, and a
    // final angle of zero leaves rotate off.
    const Case cases[] = {
        {"glint_rot_deg='180' glint_rot_rad='0'", 0.0f, false},
        {"glint_rot_rad='0' glint_rot_deg='180'", 3.1415926f, true},
        {"glint_rot_rad='0.5'", 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto sprite = ReadGlint(c.attributes);
        ASSERT_NE(sprite, nullptr);
        EXPECT_NEAR(sprite->Glint().rotation, c.rotation, 1e-5f);
        EXPECT_EQ(sprite->Glint().rotate, c.rotate);
    }

    AddImage("pic", 80, 40);
    auto pictured = ReadGlint("image='pic' glint_rect='5,6,20,30'");
    ASSERT_NE(pictured, nullptr);
    pictured->InitAll();
    const Opal::RectF r = pictured->Glint().rect;
    // The cel is 80 by 40 and the rect 20 by 30, so x is (80 - 20) / 2 = 30 and y is (40 - 30) / 2
    // = 5.
    EXPECT_FLOAT_EQ(r.x, 30.0f) << "centred on the cel, the given x overridden";
    EXPECT_FLOAT_EQ(r.y, 5.0f);
    EXPECT_FLOAT_EQ(r.width, 20.0f);
    auto square = ReadGlint("image='pic'");
    square->InitAll();
    EXPECT_FLOAT_EQ(square->Glint().rect.width, 40.0f) << "the cel's smaller side";
    EXPECT_FLOAT_EQ(square->Glint().rect.x, 20.0f);
    auto formula = ReadGlint("glint_rect='width=3'");
    formula->InitAll();
    // Text that isn't four numbers is not evaluated as a formula, so the width stays 0 instead of
    // becoming 3.
    EXPECT_FLOAT_EQ(formula->Glint().rect.width, 0.0f);
    auto layer = ReadGlint("glint_rect='7,8,9,10'", "GlintLayer");
    ASSERT_NE(layer, nullptr);
    layer->InitAll();
    EXPECT_FLOAT_EQ(layer->Glint().rect.x, 7.0f) << "without an image the rect stays as given";
    EXPECT_TRUE(layer->IsA("GlintLayer"));
    EXPECT_TRUE(layer->IsA("Sprite"));
    // IsA goes by type names, not by C++ inheritance: the same object has just been cast to
    // GlintSprite.
    EXPECT_FALSE(layer->IsA("GlintSprite"));
}

TEST_F(GlintTest, WrittenBackItCarriesItsAttributesSortedByName)
{
    // The later of the two glint_time values counts and is the one written. Keys keep their
    // spelling and sort by character code, which puts the capital G ahead of alpha.
    auto sprite = ReadGlint("name='g' glint_time='2' alpha='0.5' Glint_Once='true' glint_time='3'");
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->Glint().GetTime(), 3.0f);
    const std::string written = displayobject_test::WriteObject(*sprite, 0);
    EXPECT_NE(written.find("<GlintSprite Glint_Once=\"true\" alpha=\"0.5\" glint_time=\"3\" name=\"g\""),
              std::string::npos)
        << written;
}

TEST_F(GlintTest, WithoutAProgramOrImageItDrawsPlainly)
{
    testsupport::LogCapture log;
    AddImage("pic", 64, 64);
    auto sprite = ReadGlint("image='pic' glint_image='pic' glint_time='1' glint_blend_max='1'");
    ASSERT_NE(sprite, nullptr);
    sprite->InitAll();
    EXPECT_TRUE(sprite->Glint().disabled) << "the recording device makes no program here";
    // A disabled glint must not suppress the picture: the sprite still records its one draw.
    EXPECT_EQ(RenderDraws(*sprite), 1u);
    EXPECT_EQ(recorder.get()->GetSavedStateCount(), 0) << "Begin and End pair their states";
    std::unique_ptr<OpalAnimation::DisplayObject> copy = sprite->Clone(true);
    auto* clone = dynamic_cast<GlintSprite*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FLOAT_EQ(clone->Glint().GetTime(), 1.0f);
    EXPECT_EQ(RenderDraws(*clone), 1u);
}

TEST_F(GlintTest, TheBoardsGlintSweepsAcrossItsGrid)
{
    AddImage("GFX_GLINT", 32, 64);
    GridSquare grid(8, 6, 64.0f);
    std::unique_ptr<BoardGlint> made = MakeBoardGlintFactory(&library)(grid);
    // The factory returns the board's interface type, so a cast is needed to reach the fields
    // checked here.
    auto* glint = dynamic_cast<GlintEffect*>(made.get());
    ASSERT_NE(glint, nullptr);
    EXPECT_NE(glint->image.Get(), nullptr);
    // The band extends 140 beyond the grid at the top and the bottom, hence the extra 280 in
    // height.
    EXPECT_FLOAT_EQ(glint->rect.y, -140.0f);
    EXPECT_FLOAT_EQ(glint->rect.height, static_cast<float>(grid.GetHeight()) + 280.0f);
    EXPECT_FLOAT_EQ(glint->clock, -10.0f);
    // The clock goes from -10 to 1.5. The offset is then midway between -320 and the grid width
    // plus 300: a width of 512 would give 246.
    made->Update(11.5f);  // half-way through the first sweep
    EXPECT_NEAR(glint->offset.x, (-320.0f + static_cast<float>(grid.GetWidth()) + 300.0f) / 2.0f, 1e-3f);
    EXPECT_NEAR(glint->blend, 0.5f, 1e-5f);
}

TEST_F(GlintTest, TheBoardsGlintBandIsSizedByItsGridType)
{
    AddImage("GFX_GLINT", 32, 64);
    const GridSquare square(8, 6, 64.0f);
    const GridHex pointy(8, 6, 38.0f, 1);
    const GridHex flat(8, 6, 38.0f, 0);
    struct Case {
        const char* name;
        // Held by reference so that the square and hex grids keep their own types; they are
        // declared outside the loop and outlive each case.
        const Grid& grid;
        float factor;
    };
    for (const Case& c : {Case{"square", square, 0.78f}, Case{"pointy", pointy, 0.6f}, Case{"flat", flat, 0.6f}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BoardGlint> made = MakeBoardGlintFactory(&library)(c.grid);
        auto* glint = dynamic_cast<GlintEffect*>(made.get());
        ASSERT_NE(glint, nullptr);
        EXPECT_TRUE(glint->useSizeFactor);
        EXPECT_FLOAT_EQ(glint->sizeFactor, c.factor);
        EXPECT_FLOAT_EQ(glint->rect.width, 50.0f) << "the set-up rect itself is kept";
        // The band narrows about its centre line: the sweep's path is unchanged.
        const Opal::RectF sized = glint->GetSizedRect();
        // For the square grid the width is 50 * 0.78 = 39 and x becomes 5.5, which leaves the
        // centre at 25.
        EXPECT_FLOAT_EQ(sized.width, 50.0f * c.factor);
        EXPECT_FLOAT_EQ(sized.x + sized.width / 2.0f, 25.0f);
        EXPECT_FLOAT_EQ(sized.height, glint->rect.height);
        made->Update(11.5f);
        const Opal::Polygon outline = glint->GetOutline();
        ASSERT_EQ(outline.points.size(), 5u);
        EXPECT_NEAR(outline.points[1].x - outline.points[0].x, 50.0f * c.factor, 1e-3f) << "the drawn band";
        // The outline has moved with the sweep, so its centre is the current offset plus the
        // unmoved centre of 25.
        EXPECT_NEAR((outline.points[0].x + outline.points[1].x) / 2.0f, glint->offset.x + 25.0f, 1.0f);
    }

    GlintEffect plain;
    plain.rect = Opal::RectF(10.0f, 0.0f, 40.0f, 20.0f);
    EXPECT_FLOAT_EQ(plain.GetSizedRect().width, 40.0f) << "a glint without a factor keeps its rect";
    // Writing the field alone doesn't switch the factor on; SetSizeFactor below does both.
    plain.sizeFactor = 0.5f;
    EXPECT_FLOAT_EQ(plain.GetSizedRect().width, 40.0f) << "nor does one whose factor is not in use";
    GlintEffect copy = plain;
    copy.SetSizeFactor(0.5f);
    // The centre of the rect is 10 + 20 = 30. At half width the band is 20 wide, so it starts at
    // 30 - 10 = 20.
    EXPECT_FLOAT_EQ(copy.GetSizedRect().x, 20.0f);
    EXPECT_FLOAT_EQ(GlintEffect(copy).GetSizedRect().width, 20.0f) << "copies keep the factor";
}
