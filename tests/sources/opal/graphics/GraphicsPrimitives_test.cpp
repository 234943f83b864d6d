/*
 * Checks what the drawing context sends for filled and outlined shapes, triangles, meshes and
 * geometry, and how it keeps its shader stack. Shapes go through a Graphics to the mock device,
 * and the tests read back the recorded draws. Meshes draw through their own data, so a double logs
 * the calls instead. The shader tests look both at the stack and at whether each program is
 * active, because the two can differ.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/KShaderProgram.h"
#include "sources/opal/graphics/Mesh3DData.h"
#include "tests/sources/opal/graphics/GraphicsTestSupport.h"

using namespace graphics_test;
using Opal::Graphics;
using Opal::ImageVertex;

namespace {

class PrimitiveTest : public GraphicsTest {
protected:
    // Keeps the order of the vertices and their negated y, so a point at y = 20 reads as -20. The
    // order matters for strips.
    std::vector<std::pair<float, float>> Points(const mockrender::MockDraw& draw)
    {
        std::vector<std::pair<float, float>> points;
        for (const KBatchVertex& v : draw.vertices)
            points.emplace_back(v.x, v.y);
        return points;
    }
    std::unique_ptr<KShaderProgram> Program()
    {
        std::unique_ptr<KShaderProgram> program(device.createShaderProgram());
        // The source text holds the two uniform names that the colour matrix test later looks up.
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns one.
        EXPECT_TRUE(program->loadShaderProgramStr("kColorMatrix kGamma", ""));
        return program;
    }
};

// Records the calls the drawing context makes on a mesh.
class MeshDouble : public OpalAnimation::Mesh3DData {
public:
    void Draw(KRenderSystem* rs, int32_t frame, const OpalAnimation::Mesh3DDrawOptions*) override
    {
        // Notes whether a render system was passed as well as the frame, so a test can tell that
        // the context handed on its own.
        calls.push_back("Draw " + std::to_string(frame) + (rs ? " rs" : " none"));
    }
    void UpdateStaticGeometry(KRenderSystem*, bool drop) override
    {
        calls.push_back(std::string("UpdateStaticGeometry ") + (drop ? "1" : "0"));
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(PrimitiveTest, FillRectAddsThePixelCentreOffset)
{
    struct Case {
        // With an offset of -0.5 the left edge is 10 - 0.5 = 9.5 and the top 20 - 0.5 = 19.5,
        // stored as -19.5. The offset is added before y is negated; the other way round would give
        // -20.5. The strip runs top left, top right, bottom left, bottom right.
        float offset;
        std::vector<std::pair<float, float>> strip;
    } cases[] = {
        {-0.5f, {{9.5f, -19.5f}, {39.5f, -19.5f}, {9.5f, -59.5f}, {39.5f, -59.5f}}},
        {0.0f, {{10, -20}, {40, -20}, {10, -60}, {40, -60}}},
    };
    for (const Case& c : cases) {
        KRenderSystem::pixelOffset = c.offset;
        device.draws.clear();
        Graphics g(true);
        g.SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        g.FillRect(10, 20, 30, 40);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].primitiveType, K_PRIMITIVE_TRIANGLE_STRIP);
        EXPECT_EQ(Points(device.draws[0]), c.strip) << c.offset;
        // A plain fill is drawn with the context's own picture as its texture.
        EXPECT_EQ(device.draws[0].texture, g.GetOwnPicture()->getTexture(0, false));
    }
}

TEST_F(PrimitiveTest, TooSmallOrTooTransparentDrawsNothing)
{
    // The limits differ by shape. A filled rectangle is judged by area, so 0.5 × 1 is dropped
    // while 0.5 × 2 is drawn, and an alpha of 0.001 still counts. A line at 0.001 is dropped and
    // needs more, such as 0.002.
    struct Case {
        const char* name;
        float alpha;
        void (*draw)(Graphics&);
        std::size_t draws;
    } cases[] = {
        {"FillRect area 0.5", 1.0f, [](Graphics& g) { g.FillRect(0, 0, 0.5f, 1); }, 0},
        {"FillRect area 1", 1.0f, [](Graphics& g) { g.FillRect(0, 0, 0.5f, 2); }, 1},
        {"FillRect alpha 0.001", 0.001f, [](Graphics& g) { g.FillRect(0, 0, 5, 5); }, 1},
        {"FillRect alpha 0", 0.0f, [](Graphics& g) { g.FillRect(0, 0, 5, 5); }, 0},
        {"DrawLine alpha 0.001", 0.001f, [](Graphics& g) { g.DrawLine(0, 0, 5, 5); }, 0},
        {"DrawLine alpha 0.002", 0.002f, [](Graphics& g) { g.DrawLine(0, 0, 5, 5); }, 1},
        {"DrawRect", 1.0f, [](Graphics& g) { g.DrawRect(0, 0, 5, 5); }, 1},
        {"DrawPolyline of one point", 1.0f,
         [](Graphics& g) {
             Opal::Polygon p;
             p.points = {{1, 1}};
             g.DrawPolyline(p);
         },
         0},
        {"FillPolygon alpha 0", 0.0f,
         [](Graphics& g) {
             Opal::Polygon p;
             p.points = {{0, 0}, {10, 0}, {10, 10}};
             g.FillPolygon(p);
         },
         0},
    };
    for (const Case& c : cases) {
        device.draws.clear();
        Graphics g(true);
        g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, c.alpha));
        c.draw(g);
        EXPECT_EQ(device.draws.size(), c.draws) << c.name;
    }
}

TEST_F(PrimitiveTest, LinesRectsPolygonsAndTriangles)
{
    Graphics g(true);
    g.SetColor(Opal::Color(0.0f, 0.0f, 1.0f, 1.0f));
    g.DrawRect(1, 2, 3, 4);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].primitiveType, K_PRIMITIVE_LINE_STRIP);
    // The outline is closed by repeating the first corner, so four sides take five points. The far
    // edges are 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(Points(device.draws[0]),
              (std::vector<std::pair<float, float>>{{1, -2}, {4, -2}, {4, -6}, {1, -6}, {1, -2}}));

    Opal::Polygon square;
    square.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    g.FillPolygon(square);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].primitiveCount, 2);
    EXPECT_EQ(device.draws[1].vertices[0].b, 1.0f);
    Opal::Polygon line;
    line.points = {{0, 0}, {10, 0}};
    g.FillPolygon(line);  // cannot be triangulated
    EXPECT_EQ(device.draws.size(), 2u);

    // Colours are packed as alpha, red, green and blue from the top byte down, so 0x80 gives an
    // alpha of 128 / 255.
    const ImageVertex triangle[3] = {{0, 0, 0, 0, 0x80FF0000}, {5, 0, 0, 0, 0xFF00FF00}, {0, 5, 0, 0, 0xFF0000FF}};
    g.DrawTriangles(triangle, 1);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_NEAR(device.draws[2].vertices[0].a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(device.draws[2].vertices[1].g, 1.0f);
    g.SetColorizeImages(true);
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 0.5f));
    g.DrawTriangles(triangle, 1);
    // With colourising on, the vertex alpha is multiplied by that of the current colour: 1.0 ×
    // 0.5.
    EXPECT_NEAR(device.draws[3].vertices[1].a, 0.5f, 1e-6);
    // A count of zero adds no draw: the outline, the square and two triangle calls make four.
    g.DrawTriangles(triangle, 0);
    EXPECT_EQ(device.draws.size(), 4u);
}

TEST_F(PrimitiveTest, ZeroClipStopsEveryPrimitive)
{
    Graphics g(true);
    // An opaque colour, so that only the clip of zero height can be what stops the shapes.
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    g.SetClipRect(0, 0, 10, 0);
    Opal::Polygon square;
    square.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const ImageVertex triangle[3] = {{0, 0, 0, 0, 0xFFFFFFFF}, {5, 0, 0, 0, 0xFFFFFFFF}, {0, 5, 0, 0, 0xFFFFFFFF}};
    MeshDouble mesh;
    g.DrawLine(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    g.FillRect(0, 0, 5, 5);
    g.FillPolygon(square);
    g.DrawTriangles(triangle, 1);
    g.DrawMesh(&mesh, 0, nullptr);
    EXPECT_TRUE(device.draws.empty());
    // A mesh would not show up in the device's draws here, so its own log is checked too.
    EXPECT_TRUE(mesh.calls.empty());
}

TEST_F(PrimitiveTest, MeshesDrawThroughTheirData)
{
    Graphics g(true);
    MeshDouble mesh;
    g.DrawMesh(&mesh, 7, nullptr);
    // The order is part of the check: the mesh draws first and its static geometry is updated
    // afterwards, with the drop flag off.
    EXPECT_EQ(mesh.calls, (std::vector<std::string>{"Draw 7 rs", "UpdateStaticGeometry 0"}));
    g.DrawMesh(nullptr, 0, nullptr);
}

TEST_F(PrimitiveTest, ShaderStack)
{
    auto a = Program();
    auto b = Program();
    auto c = Program();
    Graphics g(true);
    g.PushShader(a.get());
    g.PushShader(b.get());
    // Popping switches off the top program and leaves the one below it active.
    EXPECT_TRUE(g.PopShader());
    EXPECT_FALSE(b->isActive());
    EXPECT_TRUE(a->isActive());
    EXPECT_EQ(g.shaderCount, 1);
    EXPECT_TRUE(g.PopShader());
    EXPECT_FALSE(a->isActive());
    EXPECT_FALSE(g.PopShader());

    g.PushShader(a.get());
    g.PushShader(b.get());
    // Replaces the whole stack, not just its top: two entries become one.
    g.SetShader(c.get());
    EXPECT_TRUE(a->isActive());  // left active in the render system
    EXPECT_TRUE(b->isActive());
    EXPECT_TRUE(c->isActive());
    EXPECT_EQ(g.shaderCount, 1);
    EXPECT_EQ(g.shaderStack[0], c.get());

    g.EndShader(c.get());
    EXPECT_FALSE(c->isActive());
    // This program is no longer on the stack, so it is activated by hand to give EndShader
    // something to switch off.
    b->setActive(true);
    g.EndShader(b.get());  // empty stack: the given program is switched off
    EXPECT_FALSE(b->isActive());
    g.PushShader(nullptr);
    EXPECT_EQ(g.shaderCount, 0);
}

TEST_F(PrimitiveTest, ColorMatrixProgramIsPushedOnce)
{
    auto program = Program();
    app.colorMatrixProgram = program.get();
    Graphics g(true);
    Opal::ColorMatrix first;
    first.gamma = 1.5f;
    g.PushColorMatrix(first);
    Opal::ColorMatrix second;
    second.gamma = 0.5f;
    // The program is already on top, so a second push only updates its uniforms: the count stays 1
    // and gamma becomes 0.5.
    g.PushColorMatrix(second);
    EXPECT_EQ(g.shaderCount, 1);
    EXPECT_TRUE(program->isActive());
    auto& uniforms = program->getUniforms();
    // Asserted first because at() throws when the name is missing.
    ASSERT_EQ(uniforms.count("kGamma"), 1u);
    EXPECT_EQ(uniforms.at("kGamma").value.f[0], 0.5f);
    ASSERT_EQ(uniforms.count("kColorMatrix"), 1u);
    EXPECT_TRUE(uniforms.at("kColorMatrix").set);
    // Also drops the application's pointer before the local program is destroyed.
    app.colorMatrixProgram = nullptr;
    g.PushColorMatrix(first);  // no program: nothing
    EXPECT_EQ(g.shaderCount, 1);
}

TEST_F(PrimitiveTest, TexturedGeometryBindsTheImage)
{
    Opal::ImageBase* image = MakeImage(8, 8);
    Graphics g(true);
    const KBatchVertex vertices[3] = {};
    KGeometry geometry;
    geometry.addVertices(vertices, 3, K_PRIMITIVE_TRIANGLE_LIST);
    g.DrawGeometryTextured(geometry, image);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].texture, image->GetKGraphic()->getTexture(0, false));
    EXPECT_TRUE(g.stageBound[0]);
    // The same geometry can be drawn again without naming an image.
    g.DrawGeometry(geometry);
    EXPECT_EQ(device.draws.size(), 2u);
}
