/*
 * Checks how KBatch collects triangles for one picture and turns them into draws on a recording
 * device. begin selects the picture, the add calls write vertices into a buffer sized by allocate,
 * and a full buffer is drawn before more is added. flush draws the rest and ends the batch. The
 * tests read queued vertices directly and finished ones from the device's record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

// The render system is set on the KBatch class, not on a batch, so it is shared between tests.
// mock is declared before the pictures because they keep its address and must be destroyed first.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pictures are 64 by 64, so the 32 by 16 texel rectangle used below ends at u 0.5 and
        // v 0.25.
        KPixelRef pixels;
        pixels.Allocate(64 * 64);
        picture.makePictureFromArray(pixels, 64, 64, true, true);
        other.makePictureFromArray(pixels, 64, 64, true, true);
        KBatch::setRenderSystem(&mock.device);
        // Drops whatever creating the pictures recorded, so each test starts from an empty list.
        mock.device.clearRecord();
    }
    // mock goes away with the fixture, so the shared pointer must not outlast it.
    void TearDown() override { KBatch::setRenderSystem(nullptr); }

    void quad(KBatch& batch) { batch.addRect(0, 0, 32, 16, 100, 50); }

    MockDevice mock;
    KGraphic picture{&mock.device};
    KGraphic other{&mock.device};
};

TEST_F(BatchTest, CapacitySixFlushesOneDrawPerQuad)
{
    KBatch batch;
    // Capacity counts vertices, and a quad is two triangles, so six hold exactly one quad.
    batch.allocate(6);
    batch.begin(&picture);
    quad(batch);
    EXPECT_TRUE(mock.device.draws.empty());
    // The full batch is drawn only when the next quad needs room, which is why the first quad
    // caused no draw.
    quad(batch);
    ASSERT_EQ(mock.device.draws.size(), 1u);
    EXPECT_EQ(mock.device.draws[0].vertices.size(), 6u);
    EXPECT_TRUE(batch.isActive());  // re-begun on the same picture
    EXPECT_EQ(batch.getQueued(), 6);
    // An explicit flush ends the batch, unlike the automatic one above, which goes on with the
    // same picture.
    batch.flush();
    EXPECT_EQ(mock.device.draws.size(), 2u);
    EXPECT_FALSE(batch.isActive());
    EXPECT_EQ(mock.device.draws[1].texture, picture.getTexture(0, false));
}

TEST_F(BatchTest, AddRectWritesCornersWithNormalisedTexelsAndThePictureColour)
{
    // The alpha differs from the other channels, so the check on a below cannot pass with a colour
    // channel in its place.
    picture.setColor(0.5f, 0.5f, 0.5f, 0.75f);
    KBatch batch;
    batch.allocate(100);
    batch.begin(&picture);
    batch.addRect(0, 0, 32, 16, 100, 50);
    const KBatchVertex* v = batch.getVertices();
    const float o = KRenderSystem::pixelOffset;
    // (c0, c1, c3), (c1, c2, c3) with c0 (100, 50), c1 (132, 50), c2 (132, 66), c3 (100, 66).
    const float expected[6][4] = {{100, 50, 0, 0},    {132, 50, 0.5f, 0},     {100, 66, 0, 0.25f},
                                  {132, 50, 0.5f, 0}, {132, 66, 0.5f, 0.25f}, {100, 66, 0, 0.25f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0] + o) << i;
        // The offset is added before the sign is turned, so a y of 50 becomes -(50 + o), not -50 +
        // o.
        EXPECT_FLOAT_EQ(v[i].y, -(expected[i][1] + o)) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v[i].a, 0.75f) << i;
    }
}

TEST_F(BatchTest, InactiveAndRefusedAdditionsWriteNothing)
{
    KBatch batch;
    batch.allocate(30);
    // A null picture leaves the batch inactive, and each of the add calls then returns without
    // queuing.
    batch.begin(nullptr);
    quad(batch);
    batch.addTriangle(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1);
    batch.addColoredTriangle(0, 0, 1, 0, 0, 1, 1, 1, 1, 1);
    KBatchVertex triangle[3];
    batch.addTriangles(triangle, 1, true);
    EXPECT_EQ(batch.getQueued(), 0);
    batch.flush();
    EXPECT_TRUE(mock.device.draws.empty());

    batch.begin(&picture);
    // With an active batch, a triangle whose alpha is zero or less is still refused, as is a null
    // array.
    batch.addColoredTriangle(0, 0, 1, 0, 0, 1, 1, 1, 1, 0);
    batch.addColoredTriangle(0, 0, 1, 0, 0, 1, 1, 1, 1, -1);
    batch.addTriangles(nullptr, 1, true);
    EXPECT_EQ(batch.getQueued(), 0);

    KBatch tiny;  // smaller than a quad: refused, never overrun
    tiny.allocate(3);
    tiny.begin(&picture);
    quad(tiny);
    EXPECT_EQ(tiny.getQueued(), 0);
}

TEST_F(BatchTest, BeginOnAnotherPictureDropsTheQueuedVertices)
{
    KBatch batch;
    batch.allocate(30);
    batch.begin(&picture);
    quad(batch);
    // Vertices waiting for the first picture are discarded, not drawn, so a caller that wants them
    // must flush before changing pictures.
    batch.begin(&other);
    EXPECT_EQ(batch.getQueued(), 0);
    batch.flush();
    EXPECT_TRUE(mock.device.draws.empty());
}

TEST_F(BatchTest, AddTrianglesCopiesAsGivenAndNormalisesWhenAsked)
{
    KBatch batch;
    batch.allocate(6);
    batch.begin(&picture);
    KBatchVertex triangles[9];
    for (int i = 0; i < 9; ++i) {
        triangles[i].x = static_cast<float>(i);
        triangles[i].u = 32;
        triangles[i].v = 16;
    }
    // Six vertices fill the batch and are drawn. The last three start again at index 0, so vertex
    // 0 is triangles[6] with x 6. The texel values become 32 / 64 = 0.5 and 16 / 64 = 0.25.
    batch.addTriangles(triangles, 3, false);
    ASSERT_EQ(mock.device.draws.size(), 1u);  // the third triangle did not fit
    EXPECT_EQ(batch.getQueued(), 3);
    EXPECT_FLOAT_EQ(batch.getVertices()[0].x, 6.0f);  // positions are not offset
    EXPECT_FLOAT_EQ(batch.getVertices()[0].u, 0.5f);
    EXPECT_FLOAT_EQ(batch.getVertices()[0].v, 0.25f);
}

TEST_F(BatchTest, AVertexMatrixMovesEveryCornerOnceAndTheIdentityMovesNothing)
{
    // A quarter turn with a translation, and a scale: p · M with the pixel
    // offset applied first, as the device would move them.
    Opal::Matrix4 turn;
    // The angle is a quarter turn in radians. Elements 12 to 14 set below hold the translation, as
    // vertices are multiplied as rows from the left.
    turn.RotationZ(1.5707964f);
    turn[12] = 10.0f;
    turn[13] = -20.0f;
    turn[14] = 0.5f;
    Opal::Matrix4 scale;
    scale.Scale(2.0f, 3.0f, 1.0f);
    const Opal::Matrix4 identity;
    const struct {
        const char* name;
        const Opal::Matrix4* matrix;
    } cases[] = {{"none", nullptr}, {"identity", &identity}, {"turn", &turn}, {"scale", &scale}};
    const float o = KRenderSystem::pixelOffset;
    // Corners c0 (100, 50), c1 (132, 50), c2 (132, 66), c3 (100, 66) in the
    // triangle order (c0, c1, c3), (c1, c2, c3).
    const float corners[6][2] = {{100, 50}, {132, 50}, {100, 66}, {132, 50}, {132, 66}, {100, 66}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KBatch batch;
        batch.allocate(100);
        batch.begin(&picture);
        batch.setVertexMatrix(c.matrix);
        quad(batch);
        // The matrix acts when a vertex is added, not when the batch is drawn, so it can change
        // between additions without a flush. The queue then holds six moved vertices and three
        // plain ones.
        batch.setVertexMatrix(nullptr);  // later vertices are written as given
        batch.addColoredTriangle(1, 2, 3, 4, 5, 6, 1, 1, 1, 1);
        ASSERT_EQ(batch.getQueued(), 9);
        const KBatchVertex* v = batch.getVertices();
        // Without a matrix the same formula is used with the identity, which reduces it to px, py
        // and 0.
        const Opal::Matrix4 m = c.matrix != nullptr ? *c.matrix : identity;
        for (int i = 0; i < 6; ++i) {
            const float px = corners[i][0] + o;
            const float py = -(corners[i][1] + o);
            EXPECT_FLOAT_EQ(v[i].x, px * m[0] + py * m[4] + m[12]) << i;
            EXPECT_FLOAT_EQ(v[i].y, px * m[1] + py * m[5] + m[13]) << i;
            // The quad lies at z 0, so only the translation can give it depth: 0.5 for the turn
            // and 0 for the others.
            EXPECT_FLOAT_EQ(v[i].z, m[14]) << i;
        }
        EXPECT_FLOAT_EQ(v[6].x, 1 + o);
        EXPECT_FLOAT_EQ(v[6].y, -(2 + o));
        EXPECT_FLOAT_EQ(v[6].z, 0.0f);
    }
}

TEST_F(BatchTest, AnUprightQuadWritesTheVerticesOfTheSameQuadAddedCornerByCorner)
{
    // Untextured corners in whole and fractional texels, flipped edges and a
    // grey picture colour, under no matrix and under two (the matrix turns
    // the edges, so each corner is moved on its own).
    picture.setColor(0.25f, 0.5f, 0.75f, 0.5f);
    Opal::Matrix4 turn;
    turn.RotationZ(0.5f);
    turn[12] = 3.0f;
    Opal::Matrix4 scale;
    scale.Scale(2.0f, -1.5f, 1.0f);
    // Each case gives two opposite corners in texels and in positions; the other two corners are
    // combined from them. In the flipped case both pairs are swapped, so the result must not
    // depend on x0 being less than x1.
    const struct {
        const char* name;
        const Opal::Matrix4* matrix;
        float u0, v0, u1, v1, x0, y0, x1, y1;
    } cases[] = {
        {"plain", nullptr, 0, 0, 32, 16, 100, 50, 132, 66},
        {"fractions", nullptr, 1.5f, 2.25f, 7.75f, 63.0f, -0.5f, 0.25f, 17.5f, 9.75f},
        {"flipped", nullptr, 32, 16, 0, 0, 132, 66, 100, 50},
        {"turned", &turn, 0, 0, 32, 16, 100, 50, 132, 66},
        {"scaled", &scale, 1.5f, 2.25f, 7.75f, 63.0f, -0.5f, 0.25f, 17.5f, 9.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KBatch byCorner;
        // Twelve leaves room to spare, so neither batch is drawn and both buffers still hold their
        // quad when compared.
        byCorner.allocate(12);
        byCorner.begin(&picture);
        byCorner.setVertexMatrix(c.matrix);
        // The corners run around the quad: (x0, y0), (x1, y0), (x1, y1), (x0, y1), each with its
        // matching texel.
        byCorner.addQuad(c.u0, c.v0, c.u1, c.v0, c.u1, c.v1, c.u0, c.v1, c.x0, c.y0, c.x1, c.y0, c.x1, c.y1, c.x0,
                         c.y1);
        KBatch upright;
        upright.allocate(12);
        upright.begin(&picture);
        upright.setVertexMatrix(c.matrix);
        upright.addUprightQuad(c.u0, c.v0, c.u1, c.v1, c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(upright.getQueued(), 6);
        ASSERT_EQ(byCorner.getQueued(), 6);
        // Comparing bytes is stricter than comparing floats nearly: a rounding difference or a
        // zero of the other sign fails. A change to the arithmetic of one method therefore has to
        // be matched in the other.
        EXPECT_EQ(0, std::memcmp(upright.getVertices(), byCorner.getVertices(), 6 * sizeof(KBatchVertex)));
    }
}

TEST_F(BatchTest, AnUprightQuadFlushesAFullBatchAndAnInactiveOneWritesNothing)
{
    KBatch batch;
    batch.allocate(6);
    // The same batch is used inactive first, so the counts below also show that the refused quad
    // left nothing behind.
    batch.begin(nullptr);
    batch.addUprightQuad(0, 0, 32, 16, 100, 50, 132, 66);
    EXPECT_EQ(batch.getQueued(), 0);
    batch.begin(&picture);
    batch.addUprightQuad(0, 0, 32, 16, 100, 50, 132, 66);
    // The second quad finds the six places taken, so the first is drawn and the second stays
    // queued.
    batch.addUprightQuad(0, 0, 32, 16, 100, 50, 132, 66);
    ASSERT_EQ(mock.device.draws.size(), 1u);
    EXPECT_EQ(mock.device.draws[0].vertices.size(), 6u);
    EXPECT_EQ(batch.getQueued(), 6);
}

}  // namespace
