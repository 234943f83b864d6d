// The ten mesh effects: creation by name in any case, their points at
// chosen times and places (worked out here independently of the code),
// touches, edge locks, document attributes and copies.

#include "game/effects/MeshEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/math/FastMath.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

// Expected values are worked out in double and narrowed at the end, so the tolerances cover the
// float error of the effects and not that of the test.
constexpr double kPi = 3.14159265358979323846;

// A plain picture of the given size.
std::unique_ptr<Opal::ImageBase> Picture(KRenderSystem* device, int width, int height)
{
    auto image = std::make_unique<Opal::ImageBase>(device);
    Opal::CountedRef<uint32_t[]> bits;
    // One 32-bit value per pixel, all filled with opaque white.
    bits.Allocate(size_t(width) * size_t(height));
    std::fill_n(bits.Get(), size_t(width) * size_t(height), 0xFFFFFFFFu);
    image->SetBits(bits, width, height);
    return image;
}

class MeshEffectTest : public testing::Test {
protected:
    // The named effect on a cols x rows grid over a 200 x 100 picture.
    std::unique_ptr<MeshEffect> Make(const char* name, int cols, int rows)
    {
        // The size counts points, not cells: 3 x 3 points over 200 x 100 lie 100 x 50 px apart.
        // The effect gets a plain pointer to the picture, which the fixture keeps for the whole
        // test.
        std::unique_ptr<MeshEffect> e = MeshEffect::Create(name);
        e->SetGridSize(cols, rows);
        e->SetImage(picture.get());
        return e;
    }
    // The point's offset from its rest position.
    static Opal::Vector2 Moved(const MeshEffect& e, int j, int i)
    {
        // j is the column and i the row. In a 3 x 3 grid point (2, 1) rests at (200, 50), and what
        // is left after taking that off is the effect's doing.
        const MeshGridPoint* p = e.GetSurface().GetPoint(j, i);
        return {p->x - float(j) * e.GetSurface().GetCellWidth(), p->y - float(i) * e.GetSurface().GetCellHeight()};
    }

    // Kept ahead of the picture, whose initialiser already needs the recorder's device. Members
    // are destroyed in reverse order, so the device also outlives the picture.
    testsupport::RecordingGraphics recorder;
    std::unique_ptr<Opal::ImageBase> picture = Picture(&recorder.device, 200, 100);
};

TEST_F(MeshEffectTest, NamesChooseTheirEffectInAnyCaseAndUnknownOnesTheStillOne)
{
    struct Case {
        const char* name;
        const std::type_info& type;
    };
    // Letter case is ignored but the whole name has to match: "Wave" is the beginning of WaveFlag
    // and still gives the still effect, as does an empty name.
    for (const Case& c : {Case{"default", typeid(MeshEffectDefault)}, Case{"TWIST", typeid(MeshEffectTwist)},
                          Case{"jello", typeid(MeshEffectJello)}, Case{"Candle", typeid(MeshEffectCandle)},
                          Case{"waveflag", typeid(MeshEffectWaveFlag)}, Case{"WATER", typeid(MeshEffectWater)},
                          Case{"lens", typeid(MeshEffectLens)}, Case{"sideWAYS", typeid(MeshEffectSideways)},
                          Case{"RIPPLES", typeid(MeshEffectRipples)}, Case{"curtain", typeid(MeshEffectCurtain)},
                          Case{"Wave", typeid(MeshEffectDefault)}, Case{"", typeid(MeshEffectDefault)}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MeshEffect> e = MeshEffect::Create(c.name);
        // typeid on the dereferenced pointer gives the type of the actual object, so this tells
        // the effects apart without a cast.
        EXPECT_EQ(typeid(*e), c.type);
        EXPECT_EQ(e->GetCols(), 1);
        EXPECT_EQ(e->GetRows(), 1);
    }
}

TEST_F(MeshEffectTest, TheStillEffectKeepsTheRestGrid)
{
    auto e = Make("Default", 3, 3);
    e->Update(12.5f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Moved(*e, j, i), Opal::Vector2());
}

TEST_F(MeshEffectTest, CandleRunsAWaveOutOfTheTopLeftCorner)
{
    // 3 x 3 points over 200 x 100: 100 x 50 apart.
    auto e = Make("Candle", 3, 3);
    e->Update(0.0f);
    // 100 px from the corner: sin(0.01 x 100) x 25 / sqrt(100) along the line.
    const Opal::Vector2 m = Moved(*e, 1, 0);
    EXPECT_NEAR(m.x, float(std::sin(1.0) * 25.0 / 10.0), 1e-4f);
    EXPECT_NEAR(m.y, 0.0f, 1e-5f);
    // The corner itself (the centre) stays: no division by zero.
    EXPECT_EQ(Moved(*e, 0, 0), Opal::Vector2());
    // Later the wave has moved on: t = 2 at (2, 2).
    e->Update(2.0f);
    // d is 223.6 px, so h is sin(2.24 - 10) x 25 / 14.95 = -1.67. The negative sign pulls the
    // point towards the corner, by 1.49 px in x and 0.74 px in y.
    const double d = std::sqrt(200.0 * 200.0 + 100.0 * 100.0);
    const double h = std::sin(0.01 * d - 5.0 * 2.0) * 25.0 / std::sqrt(d);
    EXPECT_NEAR(Moved(*e, 2, 2).x, float(200.0 / d * h), 1e-4f);
    EXPECT_NEAR(Moved(*e, 2, 2).y, float(100.0 / d * h), 1e-4f);
}

TEST_F(MeshEffectTest, JelloWobblesWhereTouchedAndCalmsDown)
{
    auto e = Make("Jello", 3, 3);
    auto& jello = static_cast<MeshEffectJello&>(*e);
    // Within 10 px of the border a touch is ignored.
    jello.Touch(5, 50);
    // Five pixels above the lower edge, as 95 of 100, so this touch falls into the border just
    // like the one before.
    jello.Touch(100, 95);
    EXPECT_EQ(jello.energy, 0.0f);
    jello.Touch(100, 50);
    EXPECT_EQ(jello.energy, 1.0f);
    EXPECT_EQ(jello.centre, Opal::Vector2(100.0f, 50.0f));
    // Energy scales the wave and is drained point by point during the update, so the order of the
    // points matters: (0, 0) is the first and moves by the undiminished amount.
    e->Update(0.5f);
    // The first point felt the full energy.
    const double d = std::sqrt(100.0 * 100.0 + 50.0 * 50.0);
    const double h = std::sin(0.09 * d - 20.0 * 0.5) * 40.0 / std::sqrt(d);
    EXPECT_NEAR(Moved(*e, 0, 0).x, float(-100.0 / d * h), 1e-4f);
    EXPECT_NEAR(Moved(*e, 0, 0).y, float(-50.0 / d * h), 1e-4f);
    EXPECT_EQ(Moved(*e, 1, 1), Opal::Vector2()) << "the touched point";
    // Eight points off the centre drained it.
    EXPECT_NEAR(jello.energy, 1.0f - 8.0f * 0.00005f, 1e-6f);
    // Each update drains 8 x 0.00005 = 0.0004, so 1 is used up after some 2500 updates. The rest
    // show that the energy stops at exactly zero and does not go negative, which would start the
    // wobble again.
    for (int n = 0; n < 3000; ++n)
        e->Update(0.5f);
    EXPECT_EQ(jello.energy, 0.0f);
    EXPECT_EQ(Moved(*e, 0, 0), Opal::Vector2());
}

TEST_F(MeshEffectTest, RipplesSpreadFromThePicturesMiddle)
{
    auto e = Make("Ripples", 3, 3);
    e->Update(1.0f);
    EXPECT_EQ(Moved(*e, 1, 1), Opal::Vector2()) << "the middle point is the centre";
    const double d = 100.0;
    // Point (2, 1) is 100 px to the right of the middle: sin(9 - 10) x 50 / 10 = -4.2 px, which
    // moves it inwards.
    const double h = std::sin(0.09 * d - 10.0 * 1.0) * 50.0 / std::sqrt(d);
    EXPECT_NEAR(Moved(*e, 2, 1).x, float(h), 1e-4f);
    EXPECT_NEAR(Moved(*e, 2, 1).y, 0.0f, 1e-5f);
}

TEST_F(MeshEffectTest, TheLensPushesOutwardsInsideItsRadiusOnly)
{
    auto e = Make("Lens", 3, 3);
    // For this effect a touch sets the centre. The middle of the picture makes the four corners
    // equally far away, at 111.8 px.
    e->Touch(100, 50);
    e->Update(0.0f);
    // (100, 0), 50 px above the centre: sin(pi / 200 x 150) x 30 upwards.
    EXPECT_NEAR(Moved(*e, 1, 0).y, float(-std::sin(kPi / 200.0 * 150.0) * 30.0), 1e-4f);
    EXPECT_NEAR(Moved(*e, 1, 0).x, 0.0f, 1e-5f);
    // The corners lie beyond the radius; the centre has no direction.
    EXPECT_EQ(Moved(*e, 0, 0), Opal::Vector2());
    EXPECT_EQ(Moved(*e, 1, 1), Opal::Vector2());
}

TEST_F(MeshEffectTest, TwistTurnsEachPointAboutTheCentreByItsDistance)
{
    auto e = Make("Twist", 3, 3);
    e->Update(0.0f);
    // The angle uses the distance in grid steps from half the grid size: (0, 0) is 1.5 away from 3
    // / 2 both ways, so a is 2.12 x 0.1 = 0.21 radians. The turn itself is done in pixels about
    // the picture's middle, hence px and py.
    const double a = std::sqrt(1.5 * 1.5 + 1.5 * 1.5) * std::cos(0.0) * 0.1;
    const double px = -100.0;
    const double py = -50.0;
    const MeshGridPoint* p = e->GetSurface().GetPoint(0, 0);
    EXPECT_NEAR(p->x, float(100.0 + px * std::cos(a) + py * std::sin(a)), 1e-3f);
    EXPECT_NEAR(p->y, float(50.0 + py * std::cos(a) - px * std::sin(a)), 1e-3f);
    // At t = pi / 4 cos(2t) is 0: every point rests.
    e->Update(float(kPi / 4.0));
    EXPECT_NEAR(e->GetSurface().GetPoint(0, 0)->x, 0.0f, 1e-3f);
    EXPECT_NEAR(e->GetSurface().GetPoint(2, 2)->y, 100.0f, 1e-3f);
}

TEST_F(MeshEffectTest, SidewaysSwaysTheInnerColumnsOnly)
{
    auto e = Make("Sideways", 4, 2);
    e->Update(0.2f);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Moved(*e, 0, i), Opal::Vector2());
        EXPECT_EQ(Moved(*e, 3, i), Opal::Vector2());
        // Column 1 moves by 15 x cos(1) = 8.1 px and column 2 by 15 x cos(2) = -6.2 px. The row
        // does not enter, so a column sways as a whole.
        EXPECT_NEAR(Moved(*e, 1, i).x, float(15.0 * std::cos(0.0 + 1.0)), 1e-4f);
        EXPECT_NEAR(Moved(*e, 2, i).x, float(15.0 * std::cos(1.0 + 1.0)), 1e-4f);
        EXPECT_EQ(Moved(*e, 2, i).y, 0.0f);
    }
}

TEST_F(MeshEffectTest, WaterSwellsRowByRowAndKeepsItsPhasesForTheSameSize)
{
    // The phases are random, one for each row. A fixed seed makes the table, and with it the
    // comparison of old and new tables, the same on every run.
    Opal::OpalSRand(9);
    auto e = Make("Water", 5, 3);
    auto& water = static_cast<MeshEffectWater&>(*e);
    const std::vector<float> phases = water.GetPhases();
    ASSERT_EQ(phases.size(), 3u);
    e->Update(0.7f);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(Moved(*e, j, 0), Opal::Vector2()) << "row 0 never moves";
        EXPECT_EQ(Moved(*e, j, 2), Opal::Vector2()) << "the last row is not written";
        // The wave makes two full periods across the row, as j / 4 goes from 0 to 1 and is
        // multiplied by 4 pi. The phase belongs to the row, so rows are out of step with one
        // another.
        const double y = std::sin((j / 4.0 - 0.5) * kPi * 4.0 + phases[1] - 0.7) * 10.0 * 1.0;
        EXPECT_NEAR(Moved(*e, j, 1).y, float(y), 1e-4f);
    }
    e->SetGridSize(5, 3);
    EXPECT_EQ(water.GetPhases(), phases);
    // One more column with the same number of rows is already a new size: the table keeps its
    // length and gets new values.
    e->SetGridSize(6, 3);
    ASSERT_EQ(water.GetPhases().size(), 3u);
    EXPECT_NE(water.GetPhases(), phases) << "a new size draws a new table";

    // Two rows move nothing; one column has no phase to run along.
    for (auto [cols, rows] : {std::pair{5, 2}, std::pair{1, 4}}) {
        auto flat = Make("Water", cols, rows);
        flat->Update(3.0f);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                EXPECT_EQ(Moved(*flat, j, i), Opal::Vector2());
    }
}

TEST_F(MeshEffectTest, AWavingFlagKeepsItsLockedEdges)
{
    auto e = Make("WaveFlag", 4, 4);
    e->Update(0.3f);
    // For point (2, 1) the phase is 3 and the amplitude 1.149 x 2.5 = 2.87 px, which gives about
    // 2.76 px in x and 2.84 px in y.
    const double ef = 10.0 * 0.3;
    const double a = std::pow(2.0, 0.2) * 2.5;
    EXPECT_NEAR(Moved(*e, 2, 1).x, float(std::cos(ef + 3.0) * a), 1e-4f);
    EXPECT_NEAR(Moved(*e, 2, 1).y, float(std::sin(3.0 * kPi / 2.0 + ef) * a), 1e-4f);
    // Corners lie on a locked column and a locked row at once, so they are fixed in both
    // directions. Other edge points lose one axis and keep sliding along the other.
    for (auto [j, i] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{0, 3}, std::pair{3, 3}})
        EXPECT_EQ(Moved(*e, j, i), Opal::Vector2()) << "corner " << j << "," << i;
    // Locked: X of the right column, Y of the bottom row.
    EXPECT_EQ(Moved(*e, 3, 1).x, 0.0f);
    EXPECT_NE(Moved(*e, 3, 1).y, 0.0f);
    EXPECT_EQ(Moved(*e, 1, 3).y, 0.0f);
    EXPECT_NE(Moved(*e, 1, 3).x, 0.0f);
}

// The first element of an XML text.
struct Element {
    explicit Element(const std::string& xml)
        : doc(Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0))
    {}
    // The iterator points into the document, so the Element must stay alive for as long as the
    // node is used.
    Opal::DOMNodeIterator Node() const { return doc->GetRoot().ChildrenBegin(); }
    std::unique_ptr<Opal::DOMDoc> doc;
};

TEST_F(MeshEffectTest, TheCurtainReadsItsAttributesAndMovesInSteps)
{
    auto e = Make("Curtain", 7, 7);
    // wave_y overflows a float.
    Element node(R"(<MeshGrid WAVE="3" Speed="2" fix_border="false" fix_top="1" random="0" wave_y=")" +
                 std::string(40, '9') + R"("/>)");
    // Names are matched in any case. WAVE sets both directions, after which wave_y, 40 nines and
    // thus infinite as a float, is refused and leaves 3. fix_border clears all the locks and
    // fix_top puts the top one back.
    e->ParseDOM(node.Node());
    auto& curtain = static_cast<MeshEffectCurtain&>(*e);
    EXPECT_FLOAT_EQ(curtain.waveX, 3.0f);
    EXPECT_FLOAT_EQ(curtain.waveY, 3.0f) << "a value that is not finite keeps the old one";
    EXPECT_FLOAT_EQ(curtain.speed, 2.0f);
    EXPECT_TRUE(curtain.locks.top);
    EXPECT_FALSE(curtain.locks.left);
    e->Update(0.25f);
    // Speed times the time given to Update: 2 x 0.25. The expected values use the engine's own
    // FastCos and FastSin, so they check the phases and not the accuracy of the sine.
    const float time = 0.5f;
    // (1, 1): quotients 0 and 0.
    EXPECT_NEAR(Moved(*e, 1, 1).x, FastCos(0.0f + time) * 3.0f, 1e-5f);
    EXPECT_NEAR(Moved(*e, 1, 1).y, FastSin(time - 0.0f) * 3.0f, 1e-5f);
    // Equal (i + j) / 3 and (i + j) / 5 quotients move alike.
    EXPECT_EQ(Moved(*e, 2, 4), Moved(*e, 3, 3));
    EXPECT_EQ(Moved(*e, 1, 2), Moved(*e, 3, 1));
    // The top row is locked in Y, the left column no longer in X.
    EXPECT_EQ(Moved(*e, 4, 0).y, 0.0f);
    EXPECT_NE(Moved(*e, 0, 3).x, 0.0f);

    curtain.random = true;
    // The same 0.25 again leaves time at 0.5: Update takes the time itself and not the step since
    // the last call.
    e->Update(0.25f);
    EXPECT_NEAR(Moved(*e, 1, 3).x, Noise1D(2.0f + time) * 3.0f, 1e-5f);
    EXPECT_NEAR(Moved(*e, 1, 3).y, Noise1D(time - 2.0f) * 3.0f, 1e-5f);
    EXPECT_NE(Moved(*e, 1, 3).x, 0.0f);
}

TEST_F(MeshEffectTest, FlagAndWaterReadTheirAttributes)
{
    // One node for two effects, each picking the attributes it knows. The flag takes its amplitude
    // from wave_amp and the water from wave, so 7 and 12 must not be mixed up.
    Element node(R"(<MeshGrid speed="0.5" wave_end="1" wave_freq="4" wave_amp="7" wave="12" fix_border="0"/>)");
    auto flag = Make("WaveFlag", 3, 3);
    flag->ParseDOM(node.Node());
    const auto& f = static_cast<const MeshEffectWaveFlag&>(*flag);
    EXPECT_FLOAT_EQ(f.speed, 0.5f);
    EXPECT_FLOAT_EQ(f.exponent, 1.0f);
    EXPECT_FLOAT_EQ(f.frequency, 4.0f);
    EXPECT_FLOAT_EQ(f.amplitude, 7.0f);
    EXPECT_FALSE(f.locks.right);
    auto water = Make("Water", 3, 3);
    water->ParseDOM(node.Node());
    EXPECT_FLOAT_EQ(static_cast<const MeshEffectWater&>(*water).amplitude, 12.0f);
    EXPECT_FLOAT_EQ(static_cast<const MeshEffectWater&>(*water).speed, 0.5f);
}

TEST_F(MeshEffectTest, CopiesKeepTheirFieldsAndJelloItsPicture)
{
    auto jello = Make("Jello", 4, 3);
    jello->Touch(100, 50);
    jello->Update(0.2f);
    // The jello copy is complete: energy, picture and the points as last moved, so it can go on
    // from the same moment.
    std::unique_ptr<MeshEffect> copy = jello->Clone();
    EXPECT_EQ(static_cast<MeshEffectJello&>(*copy).energy, static_cast<MeshEffectJello&>(*jello).energy);
    EXPECT_EQ(copy->GetSurface().GetImageWidth(), 200);
    EXPECT_EQ(copy->GetSurface().GetPoint(1, 0)->x, jello->GetSurface().GetPoint(1, 0)->x);

    auto lens = Make("Lens", 4, 3);
    lens->Touch(20, 30);
    std::unique_ptr<MeshEffect> lensCopy = lens->Clone();
    EXPECT_EQ(static_cast<MeshEffectLens&>(*lensCopy).centre, Opal::Vector2(20.0f, 30.0f));
    EXPECT_EQ(lensCopy->GetCols(), 4);
    EXPECT_EQ(lensCopy->GetSurface().GetImageWidth(), 0) << "the owner gives the copy its picture";

    Opal::OpalSRand(4);
    auto water = Make("Water", 3, 5);
    std::unique_ptr<MeshEffect> waterCopy = water->Clone();
    // The copy of a water effect draws phases of its own, so original and copy do not swell in
    // step. The seed above keeps this comparison repeatable.
    EXPECT_NE(static_cast<MeshEffectWater&>(*waterCopy).GetPhases(), static_cast<MeshEffectWater&>(*water).GetPhases());
}

TEST_F(MeshEffectTest, DrawsThePictureAndOnRequestTheCellOutlines)
{
    auto e = Make("Ripples", 5, 4);
    e->Update(0.3f);
    recorder.device.draws.clear();
    e->Draw(*recorder.get(), false);
    ASSERT_EQ(recorder.device.draws.size(), 1u);
    // 5 x 4 points enclose 4 x 3 cells, and each cell takes two triangles of three vertices: 72
    // vertices in a single draw.
    EXPECT_EQ(recorder.device.draws[0].vertices.size(), 4u * 3u * 6u);
    recorder.device.draws.clear();
    e->Draw(*recorder.get(), true);
    EXPECT_EQ(recorder.device.draws.size(), 1u + 12u) << "one outline per cell";
}

}  // namespace
