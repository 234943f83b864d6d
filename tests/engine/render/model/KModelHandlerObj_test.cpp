/*
 * Feeds small OBJ and MTL texts to the model decoder and checks the triangles, normals, materials
 * and groups that come out. The fixture's decode() passes text straight from memory, while
 * material libraries are real files placed with write(), because the decoder looks them up from
 * the folder of the path it is given. Later cases drive the material reader, the texture listing
 * and the loading work item directly. The expected counts rest on two rules: a triangular face
 * brings three vertices of its own, and a face with no known material or with an alpha map becomes
 * two triangles that share them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/model/KMaterialFileReader.h"
#include "engine/render/model/KModel.h"
#include "engine/render/model/KModelHandler.h"
#include "engine/render/model/Load3DMesh_WorkItem.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/render/model/MeshDataDouble.h"
#include "tests/support/temp/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder of model files, removed with the fixture.
class ObjFixture : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        // The name may contain subfolders, as "models/ok.mtl" does, so the parent folders are
        // created first.
        const std::string path = m_dir + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        // Binary mode keeps the line feeds as given. The stream is a temporary that closes at the
        // end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Decodes the text into m_model without writing an OBJ file. The path still matters: its
    // folder is where "mtllib" names are looked up, and log messages quote it.
    bool decode(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        return m_handler.decode(path.c_str(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                &m_model);
    }

    // Declared first because m_dir is initialised from it. Members are destroyed in reverse order,
    // so the folder is the last of them to go.
    TempFolder m_folder{"obj"};
    const std::string m_dir = m_folder.path();
    KModelHandlerObj m_handler;
    KModel m_model;
};

// Three positions and no face; the tests append their own faces, which refer to these as 1, 2 and
// 3.
const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

}  // namespace

TEST_F(ObjFixture, ComputesFaceNormalsPointingAwayFromACounterClockwiseTriangle)
{
    LogCapture log;
    // The triangle runs counter-clockwise seen from +z; the second one is
    // degenerate and keeps a zero normal.
    ASSERT_TRUE(
        decode("a.obj", std::string("mtllib white\nusemtl white\n") + kTriangle + "v 2 2 2\nf 1 2 3\nf 1 1 4\n"));
    // The white material is known, so neither face gets a back side. The degenerate face still
    // counts and brings three vertices, which makes 2 triangles and 6 vertices.
    ASSERT_EQ(m_model.triangleCount(), 2);
    EXPECT_EQ(m_model.vertexCount(), 6);
    const float* n = &m_model.faceNormals[0];
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], 0.0f);
    // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1); the decoder stores the
    // opposite direction, hence -1.
    EXPECT_FLOAT_EQ(n[2], -1.0f);
    // With no "vn" lines in the text, the corners take over the normal of their face.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(m_model.normals[k * 3 + 2], -1.0f);
    // The second face repeats vertex 1, so its area is zero and there is no direction to
    // normalise. Exact comparison also catches a NaN from a division by zero length.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(m_model.faceNormals[3 + c], 0.0f);
    // No texture coordinates in the file: every corner gets (0, 0).
    for (float t : m_model.texCoords)
        EXPECT_EQ(t, 0.0f);
    // The built-in white material, single-sided.
    ASSERT_EQ(m_model.materials.size(), 1u);
    EXPECT_EQ(m_model.materials[0].name, "white");
    EXPECT_FLOAT_EQ(m_model.materials[0].diffuse[1], 1.0f);
    EXPECT_EQ(m_model.triangles[0].material, 0);
    EXPECT_FALSE(log.contains("Missing Material"));
}

TEST_F(ObjFixture, FlipsVAndTakesFileNormals)
{
    ASSERT_TRUE(decode("a.obj", std::string(kTriangle) +
                                    "vt 0.5 0.25\nvn 0 0 1\nmtllib default\nusemtl white\nf 1/1/1 2/1/1 3/1/1\n"));
    ASSERT_EQ(m_model.triangleCount(), 1);
    EXPECT_FLOAT_EQ(m_model.texCoords[0], 0.5f);
    // V is stored as 1 - v, so 0.25 in the file becomes 0.75.
    EXPECT_FLOAT_EQ(m_model.texCoords[1], 0.75f);
    EXPECT_FLOAT_EQ(m_model.normals[2], 1.0f);
    // When the corners bring their own normals, the face normal is not computed and stays zero.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(m_model.faceNormals[c], 0.0f);
}

TEST_F(ObjFixture, UnknownMaterialMakesDoubleSidedFacesAndOneLinePerFace)
{
    LogCapture log;
    // The log and standard error are separate channels here: LogCapture sees the first, this
    // capture the second. Both must be in place before decode() runs.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(decode("a.obj", std::string(kTriangle) + "v 1 1 0\nusemtl nothing\nf 1 2 3\nf 2 4 3\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    // Two faces with a front and a back each give 4 triangles, but the backs add no vertices, so
    // the count stays at 2 * 3 = 6.
    EXPECT_EQ(m_model.triangleCount(), 4);
    EXPECT_EQ(m_model.vertexCount(), 6);
    // The back face shares the vertices with its second and third swapped.
    const KModelTriangle& front = m_model.triangles[0];
    const KModelTriangle& back = m_model.triangles[1];
    EXPECT_EQ(back.vertex[0], front.vertex[0]);
    EXPECT_EQ(back.vertex[1], front.vertex[2]);
    EXPECT_EQ(back.vertex[2], front.vertex[1]);
    EXPECT_EQ(back.material, -1);
    // Index 5 is the z component of the second triangle, the back of the first face. It is the
    // front's -1 negated.
    EXPECT_FLOAT_EQ(m_model.faceNormals[5], 1.0f);
    // The message comes once for a face, not once for each of its two triangles.
    EXPECT_EQ(log.count("Missing Material id for Mesh: " + m_dir + "/a.obj"), 2);
    EXPECT_EQ(err, "Invalid material index: -1\nInvalid material index: -1\n");
}

TEST_F(ObjFixture, AlphaMapMarksMaterialsDoubleSided)
{
    // This parser keeps map_d in its own field; "map_d" among the unknown
    // parameters counts the same.
    write("m.mtl",
          "newmtl plain\nKd 0.5 0.25 1\nNs 8\nmap_Kd plain.png\n"
          "newmtl cut\nmap_d cut_a.png\n");
    ASSERT_TRUE(
        decode("a.obj", std::string("mtllib m.mtl\n") + kTriangle + "usemtl plain\nf 1 2 3\nusemtl cut\nf 1 2 3\n"));
    ASSERT_EQ(m_model.materials.size(), 2u);
    const KModelMaterial& plain = m_model.materials[0];
    EXPECT_EQ(plain.diffuseTexture, "plain.png");
    EXPECT_FLOAT_EQ(plain.diffuse[1], 0.25f);
    EXPECT_FLOAT_EQ(plain.shininess, 8.0f);
    EXPECT_FALSE(plain.alphaMap);
    EXPECT_TRUE(m_model.materials[1].alphaMap);
    EXPECT_TRUE(m_model.materials[1].alphaMapCopy);
    EXPECT_EQ(m_model.triangleCount(), 3);  // one single-sided, one double-sided

    // The material library is also found without its extension.
    KModel second;
    // "mtllib m" has to resolve to the m.mtl written above, and both of its materials are loaded
    // although the text uses just one.
    const std::string text = std::string("mtllib m\n") + kTriangle + "usemtl plain\nf 1 2 3\n";
    ASSERT_TRUE(m_handler.decode((m_dir + "/b.obj").c_str(), reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size(), &second));
    EXPECT_EQ(second.materials.size(), 2u);
}

TEST_F(ObjFixture, DuplicateGroupsMakeTwoGroupsAndTheMapPointsAtTheSecond)
{
    ASSERT_TRUE(decode("a.obj", std::string(kTriangle) + "o Wheel\nf 1 2 3\no Body\nf 1 2 3\no WHEEL\nf 1 2 3\n"));
    ASSERT_EQ(m_model.groupSets.size(), 1u);
    const KModelGroupSet& set = m_model.groupSets[0];
    ASSERT_EQ(set.groups.size(), 3u);
    // Group names are stored in lower case, which is why "Wheel" and "WHEEL" collide. Both groups
    // stay in the list at 0 and 2, and the later one overwrites the map entry.
    EXPECT_EQ(m_model.groups[0].name, "wheel");
    EXPECT_EQ(m_model.groups[2].name, "wheel");
    EXPECT_EQ(set.nameToGroup.at("wheel"), 2);
    EXPECT_EQ(set.nameToGroup.at("body"), 1);
}

TEST_F(ObjFixture, FailuresLeaveTheModelUnchanged)
{
    // A successful decode comes first so that the failing one has contents it could damage. A null
    // buffer is refused with an error text, and the earlier triangles remain.
    ASSERT_TRUE(decode("a.obj", std::string(kTriangle) + "f 1 2 3\n"));
    const int before = m_model.triangleCount();
    EXPECT_FALSE(m_handler.decode("x.obj", nullptr, 0, &m_model));
    EXPECT_EQ(m_handler.getError(), "KModelHandlerObj::decode Failed to read file into buffer.");
    EXPECT_EQ(m_model.triangleCount(), before);
}

TEST_F(ObjFixture, HostileFilesAreHandled)
{
    // The triangle counts include back sides, since none of these texts names a material: one
    // accepted face counts as 2. A bad index drops its own face and lets later ones through, as in
    // the first case, where "f 1 2 9" goes and "f 1 2 3" stays. Relative indices count back from
    // the last position, so -3 -2 -1 mean 1 2 3 here. The binary text needs its explicit length of
    // 7 because it contains a zero byte.
    struct Case {
        const char* name;
        std::string text;
        int triangles;
        bool logsBadIndex;
    };
    const Case cases[] = {
        {"index beyond the positions", std::string(kTriangle) + "f 1 2 9\nf 1 2 3\n", 2, true},
        {"huge index", std::string(kTriangle) + "f 1 2 2147483647\n", 0, true},
        {"huge negative index", std::string(kTriangle) + "f -2147483648 1 2\n", 0, true},
        {"relative indices", std::string(kTriangle) + "f -3 -2 -1\n", 2, false},
        {"missing texture index among texture coordinates", std::string(kTriangle) + "vt 0 0\nf 1/1 2/1 3\n", 0, true},
        {"texture index beyond the table", std::string(kTriangle) + "vt 0 0\nf 1/5 2/1 3/1\n", 0, true},
        {"normal index beyond the table", std::string(kTriangle) + "vn 0 0 1\nf 1//1 2//2 3//1\n", 0, true},
        {"faces without vertices", "f 1 2 3\nf 4 5 6 7 8\n", 0, true},
        {"huge tag counts", std::string(kTriangle) + "t crease 2147483647/2147483647/2147483647 1 2\nf 1 2 3\n", 2,
         false},
        {"binary noise", std::string("\x01\xff\x00v\x7f f", 7), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A new model for each case keeps the triangles of one text out of the counts of the next.
        KModel model;
        if (m_handler.decode((m_dir + "/h.obj").c_str(), reinterpret_cast<const unsigned char*>(c.text.data()),
                             c.text.size(), &model)) {
            EXPECT_EQ(model.triangleCount(), c.triangles);
            EXPECT_EQ(model.vertexCount() * 3, static_cast<int>(model.positions.size()));
        } else {
            // The decoder may refuse a text outright, but only where no triangle was expected.
            EXPECT_EQ(c.triangles, 0);
        }
        // The message appears once per decode, however many faces are dropped: "faces without
        // vertices" has two bad faces and still logs one line.
        EXPECT_EQ(log.count("index out of range skipped"), c.logsBadIndex ? 1 : 0);
    }
}

TEST_F(ObjFixture, MaterialLibrariesStayInsideTheirFolder)
{
    // This file really exists one level above the reader's folder, so "../secret.mtl" is refused
    // for its path and not because nothing is there.
    write("secret.mtl", "newmtl secret\n");
    write("models/ok.mtl", "newmtl ok\n");
    struct Case {
        const char* name;
        bool loads;
    };
    const Case cases[] = {
        {"ok.mtl", true},       {"../secret.mtl", false}, {"..\\secret", false}, {"sub/../../secret.mtl", false},
        {"/etc/passwd", false}, {"C:\\x.mtl", false},     {"missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KMaterialFileReader reader(KString(m_dir + "/models/"));
        std::vector<tinyobj::material_t> materials;
        std::map<std::string, int> map;
        std::string error;
        EXPECT_EQ(reader(c.name, &materials, &map, nullptr, &error), c.loads);
        // A refused name must leave the material list empty as well as return false and give an
        // error text.
        EXPECT_EQ(materials.size(), c.loads ? 1u : 0u);
        if (!c.loads) {
            EXPECT_FALSE(error.empty());
        }
    }
    KMaterialFileReader reader(KString(m_dir + "/"));
    std::vector<tinyobj::material_t> materials;
    std::map<std::string, int> map;
    std::string error;
    EXPECT_FALSE(reader("nothing", &materials, &map, nullptr, &error));
    // The message shows the path that was tried, with ".mtl" added to the bare name.
    EXPECT_EQ(error, m_dir + "/nothing.mtl File Not Found");
    // The built-in white material needs no file, and its name matches regardless of case and
    // surrounding spaces. It lands at index 0 because the failed call before it added nothing.
    EXPECT_TRUE(reader(" White ", &materials, &map, nullptr, &error));
    EXPECT_EQ(materials.at(0).name, "white");
}

TEST_F(ObjFixture, MaterialTextureListNamesEveryDiffuseMap)
{
    LogCapture log;
    const std::string path = write("lib.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nnewmtl c\nmap_Kd a.png\n");
    // The result is a set, so the two uses of a.png collapse into one entry. Material b has no
    // diffuse map and contributes the empty name.
    EXPECT_EQ(MeshLoader::GetMaterialTextures(path.c_str()), (std::set<std::string>{"", "a.png"}));
    EXPECT_TRUE(MeshLoader::GetMaterialTextures((m_dir + "/none").c_str()).empty());
    EXPECT_TRUE(log.contains("MeshLoader:: " + m_dir + "/none.mtl File Not Found"));
}

TEST_F(ObjFixture, WorkItemLoadsScalesAndHandsOverTheMesh)
{
    using Item = Load3DMeshWorkItem<MeshObjectDouble, MeshDataDouble>;
    const std::string path = write("m.obj", std::string(kTriangle) + "v 1 2 3\nf 1 2 4\n");
    // Runs the same file at two scales, because scale 1 alone could not show that the scale is
    // applied.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        MeshObjectDouble target;
        target.scale = scale;
        Item item(path.c_str(), &target);
        EXPECT_TRUE(item.autoDestroy);
        EXPECT_EQ(item.state, 0);
        EXPECT_EQ(item.priority, 0);
        EXPECT_FALSE(item.cancelled);
        ASSERT_TRUE(item.Execute());
        MeshDataDouble* data = item.getMeshData().Get();
        ASSERT_NE(data, nullptr);
        // Level 1 is the value the work item passes to BuildGeometry(); the double merely records
        // it.
        EXPECT_EQ(data->builtLevel, 1);
        // Positions are stored per face corner, three floats each, so corner 2 starts at index 6.
        // At scale 2 it reads (2, 4, 6).
        const std::vector<float>& p = data->model->positions;
        // Corner 2 is (1, 2, 3) scaled.
        EXPECT_FLOAT_EQ(p[6], 1.0f * scale);
        EXPECT_FLOAT_EQ(p[7], 2.0f * scale);
        EXPECT_FLOAT_EQ(p[8], 3.0f * scale);
        // Handing over moves ownership to the target: afterwards the target holds the one
        // remaining reference, so the item must have dropped its own. The raw pointer in data
        // stays valid through the target.
        item.OnFinishedCallBack();
        EXPECT_EQ(target.mesh.Get(), data);
        EXPECT_EQ(target.mesh.UseCount(), 1);
    }

    MeshObjectDouble target;
    // The loader sees the item only through its base.
    Item missingItem((m_dir + "/none.obj").c_str(), &target);
    OpalThreads::IWorkItem& missing = missingItem;
    LogCapture log;
    EXPECT_FALSE(missing.Execute());
    const std::string failure = "Load3DMesh_WorkItem::Execute failed to LoadModel " + m_dir + "/none.obj";
    EXPECT_EQ(missing.GetDescription(), failure);
    // The loader only hands the description to its listeners: the item logs it.
    EXPECT_TRUE(log.contains(failure));
    // The callback must also cope with a failed load, where it leaves the target without a mesh.
    missing.OnFinishedCallBack();
    EXPECT_FALSE(target.mesh);
    // A null target is accepted: the file still loads.
    Item noTarget(path.c_str(), nullptr);
    EXPECT_TRUE(noTarget.Execute());
}
