// The drawable mesh data: model types, the geometry build, batches and
// their merging, and drawing from arrays or from static geometry on the
// in-memory device.

#include "sources/opal/graphics/Mesh3DData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/KStaticGeometry.h"
#include "engine/render/KShaderUniformDB.h"
#include "tests/sources/opal/graphics/GraphicsTestSupport.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::Mesh3DBatch;
using OpalAnimation::Mesh3DData;

namespace {

// VELTRA_FIXTURES has to be a string literal defined by the build, because it is joined to the
// path by placing two literals side by side.
const std::string kFixtures = VELTRA_FIXTURES "/mesh3d/";

// Records the shininess constant and the stage-0 texture at every draw.
class ShininessDevice : public graphics_test::Device {
public:
    // The constant is read before the call is forwarded, at the moment of the draw, since the mesh
    // puts it back afterwards. A value of -1 means that it was not set at all, which keeps that
    // case apart from a real 0.
    bool drawGeometry(const KGeometry& geometry) override
    {
        const auto& constants = getGlobalShaderConstants();
        const auto found = constants.find(KShaderUniformDB::hashName("kMatShininess"));
        shininess.push_back(found != constants.end() ? found->second[0] : -1.0f);
        return MockRenderSystem::drawGeometry(geometry);
    }
    // Grows with every draw on this device; DrawOnce clears the recorded draws but not this list.
    std::vector<float> shininess;
};

class Mesh3DDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pixel offset is shared by the whole program, so it is saved here and put back in
        // TearDown. With 0 the vertex positions can be compared directly.
        savedOffset = KRenderSystem::pixelOffset;
        KRenderSystem::pixelOffset = 0.0f;
        ASSERT_TRUE(device.createGameWindow());
    }
    void TearDown() override { KRenderSystem::pixelOffset = savedOffset; }

    static Mesh3DData Loaded(const std::string& name)
    {
        Mesh3DData data;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // be used in a function that returns one. After a failed load the build below still runs.
        EXPECT_TRUE(data.LoadFile((kFixtures + name).c_str()));
        data.BuildGeometry(nullptr, nullptr, nullptr, 1);
        return data;
    }
    // Draws first and updates the static geometry afterwards. A static mesh therefore has nothing
    // to draw from on its first call, which returns 0, and the copy made at the end of that call
    // serves the next one.
    std::size_t DrawOnce(Mesh3DData& data)
    {
        device.draws.clear();
        data.Draw(&device, 0, nullptr);
        data.UpdateStaticGeometry(&device, false);
        return device.draws.size();
    }

    ShininessDevice device;
    float savedOffset = 0.0f;
};

TEST_F(Mesh3DDataTest, ModelTypeByExtension)
{
    // The extension is compared without regard to case and is looked for only in the last part of
    // the path, so the dot in "dir.obj/file" does not count. Anything unknown, or no extension,
    // gives -1.
    const struct {
        const char* path;
        int type;
    } cases[] = {{"a/b.obj", 2}, {"B.OBJ", 2},  {"x.g3dj", 0},        {"x.G3DB", 1},
                 {"x.fbx", -1},  {"noext", -1}, {"dir.obj/file", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Mesh3DData::GetModelType(c.path), c.type);
    }
}

TEST_F(Mesh3DDataTest, OtherModelTypesAreRecognisedButLoadNothing)
{
    // Has to exist before LoadFile runs in order to catch its message.
    testsupport::LogCapture log;
    Mesh3DData data;
    EXPECT_FALSE(data.LoadFile((kFixtures + "mesh.g3db").c_str()));
    EXPECT_EQ(data.GetModel(), nullptr);
    EXPECT_TRUE(log.contains("mesh.g3db is not an OBJ model"));
}

TEST_F(Mesh3DDataTest, OneMaterialGivesOneBatchPerFrame)
{
    Mesh3DData data = Loaded("cube.obj");
    ASSERT_EQ(data.GetFrames().size(), 1u);
    const auto& frame = data.GetFrames()[0];
    // A batch reads as first vertex, end vertex (exclusive) and material. The cube's 6 faces of 2
    // triangles with 3 corners each give 36 vertices, stored without sharing corners.
    EXPECT_EQ(frame.batches, (std::vector<Mesh3DBatch>{{0, 36, 0}}));
    EXPECT_EQ(frame.draws, frame.batches);
    ASSERT_EQ(data.GetVertices().size(), 36u);
    // Three floats per vertex in one flat array, so index 2 further down is the z of the first
    // normal.
    ASSERT_EQ(data.GetNormals().size(), 36u * 3);
    // The first corner: position (-1, -1, -1) with y negated, the material's
    // grey, alpha 1; the face's normal (0, 0, -1).
    const KBatchVertex& v = data.GetVertices()[0];
    EXPECT_FLOAT_EQ(v.x, -1.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.z, -1.0f);
    EXPECT_FLOAT_EQ(v.r, 0.5f);
    EXPECT_FLOAT_EQ(v.a, 1.0f);
    EXPECT_FLOAT_EQ(data.GetNormals()[2], -1.0f);
}

TEST_F(Mesh3DDataTest, EquivalentNeighboursDrawAsOneWithTheFirstShininess)
{
    Mesh3DData data = Loaded("materials.obj");
    // Without this the first draw would record nothing, as static geometry is made only after it.
    data.SetStatic(false);
    // Sorted: third (brick), first and second (stone), clear (opacity map,
    // drawn on both sides).
    const auto& frame = data.GetFrames()[0];
    EXPECT_EQ(frame.batches, (std::vector<Mesh3DBatch>{{0, 3, 2}, {3, 6, 0}, {6, 9, 1}, {9, 15, 3}}));
    // The second and third batches touch at vertex 6 and look alike, so 3..6 and 6..9 become one
    // draw, 3..9. It keeps material 0 of the first one, which is why the shininess list below has
    // a single 10 for both.
    EXPECT_EQ(frame.draws, (std::vector<Mesh3DBatch>{{0, 3, 2}, {3, 9, 0}, {9, 15, 3}}));
    EXPECT_EQ(DrawOnce(data), 3u);
    EXPECT_EQ(device.shininess, (std::vector<float>{5.0f, 10.0f, 70.0f}));
    // The constant is put back after every draw.
    const auto constants = device.getGlobalShaderConstants();
    EXPECT_EQ(constants.at(KShaderUniformDB::hashName("kMatShininess"))[0], 0.0f);
}

TEST_F(Mesh3DDataTest, StaticGeometryIsMadeByTheFirstDrawAndUsedAfter)
{
    // Without the cache the vertex arrays are emptied once the device copy exists, hence 0
    // vertices after the first round; with it all 36 stay. The arrays case draws at once and never
    // makes a geometry.
    const struct {
        const char* name;
        bool isStatic;
        bool cache;
        std::size_t firstDraws;
        int geometries;
        std::size_t verticesAfter;
    } cases[] = {
        {"static, no cache", true, false, 0, 1, 0},
        {"static, cache", true, true, 0, 1, 36},
        {"arrays", false, false, 1, 0, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh3DData data = Loaded("cube.obj");
        data.SetStatic(c.isStatic);
        data.SetCache(c.cache);
        EXPECT_EQ(DrawOnce(data), c.firstDraws);
        EXPECT_EQ(device.geometriesAlive.load(), c.geometries);
        EXPECT_EQ(DrawOnce(data), 1u);
        // Fatal on purpose, since the next line would index an empty list if no draw had been
        // recorded.
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].vertices.size(), 36u);
        EXPECT_FLOAT_EQ(device.draws[0].vertices[0].y, 1.0f);
        EXPECT_EQ(data.GetVertices().size(), c.verticesAfter);
        EXPECT_EQ(DrawOnce(data), 1u);
        // Switching static off drops the device copy.
        data.SetStatic(false);
        data.UpdateStaticGeometry(&device, false);
        EXPECT_EQ(data.GetStaticGeometry(), nullptr);
    }
    // Each mesh has been destroyed at the end of its round, so no geometry may be left on the
    // device.
    EXPECT_EQ(device.geometriesAlive.load(), 0);
}

TEST_F(Mesh3DDataTest, ForcedUpdateMakesTheStaticGeometryAgain)
{
    Mesh3DData data = Loaded("cube.obj");
    // SetStatic was not called, so this also relies on a mesh being static by default.
    data.UpdateStaticGeometry(&device, false);
    KStaticGeometry* first = data.GetStaticGeometry();
    ASSERT_NE(first, nullptr);
    data.UpdateStaticGeometry(&device, false);
    EXPECT_EQ(data.GetStaticGeometry(), first);
    data.UpdateStaticGeometry(&device, true);
    // The new pointer is not compared with the first, as a new object may be given the address of
    // the one just freed. The count of 1 is what shows that the old geometry was released.
    EXPECT_NE(data.GetStaticGeometry(), nullptr);
    EXPECT_EQ(device.geometriesAlive.load(), 1);
}

TEST_F(Mesh3DDataTest, CopiesShareTheModelWithoutStaticGeometry)
{
    Mesh3DData data = Loaded("cube.obj");
    data.UpdateStaticGeometry(&device, false);
    const Mesh3DData copy(data);
    EXPECT_EQ(copy.GetModel(), data.GetModel());
    EXPECT_EQ(copy.GetVertices().size(), 36u);
    // The device copy stays with the mesh that made it; a copied mesh has to make its own. The
    // model and the vertex data do carry over.
    EXPECT_EQ(copy.GetStaticGeometry(), nullptr);
    // Takes over only the model, so BuildGeometry has to run on the clone before it has any
    // vertices.
    const std::unique_ptr<Mesh3DData> bare = data.CloneModelOnly();
    EXPECT_EQ(bare->GetModel(), data.GetModel());
    EXPECT_TRUE(bare->GetVertices().empty());
}

TEST_F(Mesh3DDataTest, StepsPerKeyFrameAreClampedAndMultiplyTheFrames)
{
    // The accepted range is 1 to 4, so 9 becomes 4, and 0 and -2 become 1.
    const struct {
        int asked;
        int steps;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {9, 4}, {-2, 1}};
    Mesh3DData data = Loaded("cube.obj");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Rebuilding the same mesh replaces its geometry instead of adding to it: after 3 steps it
        // has 3 × 36 = 108 vertices, whatever the previous round left.
        data.BuildGeometry(nullptr, nullptr, nullptr, c.asked);
        EXPECT_EQ(data.GetStepsPerKeyFrame(), c.steps);
        // One key frame: every step repeats it.
        EXPECT_EQ(data.GetFrames().size(), static_cast<std::size_t>(c.steps));
        EXPECT_EQ(data.GetVertices().size(), 36u * static_cast<std::size_t>(c.steps));
    }
}

TEST_F(Mesh3DDataTest, NothingToDrawWithoutFramesOrDevice)
{
    // Neither loaded nor built, so it has no frames, and asking for frame 0 must be harmless.
    Mesh3DData empty;
    EXPECT_EQ(DrawOnce(empty), 0u);
    Mesh3DData data = Loaded("cube.obj");
    // A null device is accepted by both calls and simply leads to no work and no geometry.
    data.Draw(nullptr, 0, nullptr);
    data.UpdateStaticGeometry(nullptr, false);
    EXPECT_EQ(data.GetStaticGeometry(), nullptr);
}

}  // namespace
