// The mesh display object: finding its files, loading through the library's
// loader, its document and its draws on the in-memory device.

#include "sources/opal/Animation/view3d/Mesh3D.h"

#include <gtest/gtest.h>

#include "engine/render/KGraphic.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "tests/sources/opal/Animation/view3d/View3DFixture.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::Mesh3D;

namespace {

const std::string kFixtures = VELTRA_FIXTURES "/mesh3d/";

class Mesh3DTest : public view3dtest::View3DFixture {
protected:
    // A mesh read with the resource library and its load run to the end.
    std::unique_ptr<Mesh3D> Load(const std::string& attributes)
    {
        auto mesh = Read<Mesh3D>("<Mesh3D " + attributes + "/>", &store);
        store.Load(true);
        return mesh;
    }

    Opal::Library store;
};

TEST_F(Mesh3DTest, PathWithoutExtensionFindsTheObjAndItsMaterialFile)
{
    auto mesh = Load("path='" + kFixtures + "cube'");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(std::string(mesh->GetPath().c_str()), kFixtures + "cube.obj");
    EXPECT_EQ(std::string(mesh->GetMaterialPath().c_str()), kFixtures + "cube.mtl");
    ASSERT_TRUE(mesh->GetMeshData());
    EXPECT_EQ(mesh->GetMeshData()->GetVertices().size(), 36u);
    // The mesh's flags reach its data: static on, cache off.
    EXPECT_TRUE(mesh->GetMeshData()->IsStatic());
    EXPECT_FALSE(mesh->GetMeshData()->IsCache());
}

TEST_F(Mesh3DTest, MissingFileIsLoggedAndNothingLoads)
{
    testsupport::LogCapture log;
    auto mesh = Load("path='" + kFixtures + "nothing'");
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->GetPath().empty());
    EXPECT_FALSE(mesh->GetMeshData());
    EXPECT_TRUE(log.contains("OPAL::3DMesh::Can not find specified file: " + kFixtures + "nothing"));
}

TEST_F(Mesh3DTest, MaterialFileIsReadInDocumentOrder)
{
    // The model's own material file is taken when "path" is read and no
    // material file is named yet; a later "material" replaces it, and one
    // that does not exist leaves the mesh without a material file.
    const struct {
        std::string attributes;
        std::string material;
    } cases[] = {
        {"path='" + kFixtures + "cube' material='" + kFixtures + "materials'", kFixtures + "materials.mtl"},
        {"material='" + kFixtures + "materials.mtl' path='" + kFixtures + "cube'", kFixtures + "materials.mtl"},
        {"path='" + kFixtures + "cube' material='" + kFixtures + "none'", ""},
        {"material='" + kFixtures + "none' path='" + kFixtures + "cube'", kFixtures + "cube.mtl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        testsupport::LogCapture log;
        auto mesh = Load(c.attributes);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(std::string(mesh->GetMaterialPath().c_str()), c.material);
        EXPECT_EQ(log.contains("OPAL::3DMesh::Can not find specified file: " + kFixtures + "none"),
                  c.attributes.find("none") != std::string::npos);
        EXPECT_TRUE(mesh->GetMeshData());
    }
}

TEST_F(Mesh3DTest, OtherModelTypeIsFoundButLoadsNothing)
{
    testsupport::LogCapture log;
    auto mesh = Load("path='" + kFixtures + "mesh.g3db'");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(std::string(mesh->GetPath().c_str()), kFixtures + "mesh.g3db");
    EXPECT_FALSE(mesh->GetMeshData());
    EXPECT_TRUE(log.contains("is not an OBJ model"));
    EXPECT_EQ(Frame(*mesh), 0u);
}

TEST_F(Mesh3DTest, ScaleScalesTheModelNotTheObject)
{
    auto mesh = Load("path='" + kFixtures + "cube.obj' scale='2'");
    ASSERT_TRUE(mesh);
    EXPECT_FLOAT_EQ(mesh->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(mesh->GetScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(mesh->GetModelScale(), 2.0f);
    ASSERT_TRUE(mesh->GetMeshData());
    EXPECT_FLOAT_EQ(mesh->GetMeshData()->GetVertices()[0].x, -2.0f);
    const std::string text = displayobject_test::WriteObject(*mesh, 0);
    EXPECT_NE(text.find("scale=\"2"), std::string::npos) << text;
    EXPECT_NE(text.find("cube.obj"), std::string::npos) << text;
}

TEST_F(Mesh3DTest, StaticMeshDrawsFromTheSecondFrameOnOneBatchEach)
{
    const struct {
        const char* attributes;
        std::vector<std::size_t> draws;
    } cases[] = {
        {"", {0, 1, 1}},
        {"static='false'", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto mesh = Load("path='" + kFixtures + "cube.obj' " + c.attributes);
        ASSERT_TRUE(mesh);
        std::vector<std::size_t> draws;
        for (int frame = 0; frame < 3; ++frame)
            draws.push_back(Frame(*mesh));
        EXPECT_EQ(draws, c.draws);
        // The local transform is the model matrix of the lighting shaders.
        EXPECT_EQ(recorder.device.count("setMatrix 3"), 1);
    }
}

TEST_F(Mesh3DTest, BatchesBindTheirMaterialsTexturesFromTheLibrary)
{
    // "stone.png" is in the library; "brick.png" is not, so the material
    // file's textures are entered from the shared image repository (the
    // file does not exist: the image stays without texture).
    Opal::SharedImageRepository repository;
    Opal::SetSharedImageRepository(&repository);
    auto* stone = new Opal::ImageBase(&recorder.device);
    Opal::CountedRef<uint32_t[]> pixels;
    ASSERT_TRUE(pixels.Allocate(4));
    std::fill(pixels.Get(), pixels.Get() + 4, 0xFFFFFFFFu);
    stone->SetBits(pixels, 2, 2);
    store.SetImage("stone.png", Opal::SharedItem<Opal::Image>::MakeShared(stone));
    KGraphic* picture = stone->GetKGraphic();
    ASSERT_NE(picture, nullptr);

    auto mesh = Load("path='" + kFixtures + "materials.obj' static='0'");
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(mesh->GetMeshData());
    EXPECT_TRUE(store.HasImage("brick.png"));
    EXPECT_EQ(mesh->GetTexture("stone.png"), picture);
    EXPECT_EQ(mesh->GetTexture("brick.png"), store.GetImage("brick.png")->GetKGraphic());
    EXPECT_EQ(mesh->GetTexture(""), nullptr);
    ASSERT_EQ(Frame(*mesh), 3u);
    // Drawn in sorted order: brick, stone (two materials merged), brick with
    // its opacity map.
    const auto& draws = recorder.device.draws;
    EXPECT_EQ(draws[0].texture, nullptr);
    EXPECT_NE(draws[1].texture, nullptr);
    EXPECT_EQ(draws[2].texture, nullptr);
    mesh.reset();
    store.Clear();
    Opal::SetSharedImageRepository(nullptr);
}

TEST_F(Mesh3DTest, CloneSharesTheMeshData)
{
    auto mesh = Load("path='" + kFixtures + "cube.obj' shape='box'");
    ASSERT_TRUE(mesh);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = mesh->Clone(true);
    auto* clone = dynamic_cast<Mesh3D*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetMeshData().Get(), mesh->GetMeshData().Get());
    EXPECT_EQ(mesh->GetMeshData().UseCount(), 2);
    EXPECT_EQ(std::string(clone->GetShape().c_str()), "box");
    EXPECT_EQ(clone->GetLights(), nullptr);
}

TEST_F(Mesh3DTest, MeshDestroyedBeforeItsLoadFinishesGetsNothing)
{
    // Two loads of one file; the first mesh is gone before they finish.
    testsupport::LogCapture log;
    auto survivor = Read<Mesh3D>("<Mesh3D path='" + kFixtures + "cube.obj'/>", &store);
    ASSERT_TRUE(survivor);
    {
        auto mesh = Read<Mesh3D>("<Mesh3D path='" + kFixtures + "cube.obj'/>", &store);
        ASSERT_TRUE(mesh);
    }
    EXPECT_EQ(store.GetLoader().GetPendingCount(), 2);
    store.Load(true);  // the finished load finds the first mesh gone
    EXPECT_EQ(store.GetLoader().GetPendingCount(), 0);
    EXPECT_TRUE(store.GetLoader().GetLastError().empty());
    ASSERT_TRUE(survivor->GetMeshData().Get() != nullptr);
    EXPECT_EQ(log.count("ERROR"), 0) << log.text();
}

}  // namespace
