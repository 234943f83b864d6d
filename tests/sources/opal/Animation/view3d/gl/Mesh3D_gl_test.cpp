// A lit cube on the OpenGL back end: a mesh inside a light container inside
// a 3D view, drawn through the built-in lighting programs with an ambient, a
// directional and a point light.

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/view3d/Mesh3D.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestLayoutServices.h"

using namespace gltest;

namespace {

class Mesh3DGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<GLWindow>(kWidth, kHeight, K_REQUEST_RENDER_TARGET_TEST | K_REQUEST_DEPTH);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        app.renderSystem = &gl->device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&gl->device);
    }
    void TearDown() override
    {
        root.reset();
        store.reset();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        gl.reset();
    }

    void Frame()
    {
        gl->device.setClearColor(0, 0, 0, 1);
        gl->device.beginFrame(true);
        Opal::Graphics g(true);
        root->Render(&g);
    }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    std::unique_ptr<GLWindow> gl;
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    std::unique_ptr<Opal::Library> store = std::make_unique<Opal::Library>();
    std::unique_ptr<OpalAnimation::DisplayObject> root;
};

int Brightness(const Rgba& p)
{
    return p[0] + p[1] + p[2];
}

}  // namespace

TEST_F(Mesh3DGL, LitCubeShowsALitAndAnUnlitFace)
{
    // The view's camera looks at the screen point (200, 150) from the plane
    // point (200, 300); the cube (side 80) sits there, turned about its
    // vertical axis so that two faces show.
    const std::string path = std::string(VELTRA_FIXTURES) + "/mesh3d/cube.obj";
    auto doc = displayobject_test::ParseDoc(
        "<DisplayObject size='400,300'><View3D><Lights3D>"
        "<Lights>"
        "<AmbientLight color='255,255,255,255' intensity='0.05' mode='vertex'/>"
        "<DirectionalLight direction='-1,0,0' intensity='0.4' mode='vertex'/>"
        "<PointLight position='200,150,-200' intensity='0.2' mode='pixel'/>"
        "</Lights>"
        "<Mesh3D name='cube' x='200' y='300' y_rotation='0.6' scale='40' path='" +
        path + "'/></Lights3D></View3D></DisplayObject>");
    root = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), store.get());
    ASSERT_TRUE(root);
    store->Load(true);
    root->InitAll();
    root->Update(0.01f);
    auto* cube = dynamic_cast<OpalAnimation::Mesh3D*>(root->FindChild("cube"));
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->GetMeshData());

    // The first frame uploads the static geometry; the second draws it.
    Frame();
    Frame();
    const Rgba left = readPixel(175, 150, kHeight);
    const Rgba right = readPixel(225, 150, kHeight);
    // Both faces carry the grey material plus the ambient and point lights;
    // the directional light shines on the left one only.
    EXPECT_GT(Brightness(right), 3 * 140) << "right " << Brightness(right);
    EXPECT_GT(Brightness(left), Brightness(right) + 120)
        << "left " << Brightness(left) << " right " << Brightness(right);
    EXPECT_EQ(left[0], left[2]);
    for (const auto& [x, y] : {std::pair{5, 5}, {395, 295}, {20, 150}, {200, 20}})
        EXPECT_TRUE(near(readPixel(x, y, kHeight), {0, 0, 0, 255})) << x << "," << y;
}
