// Building skeleton data from the tree: the content's hero in both file forms
// (the same pose from each), meshes (weighted and linked), scale, and the
// faults that fail a read, crafted counts included.

#include "platform/skeletal/SkelSkeletonReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/skeletal/SkelTestSupport.h"
#include "tools/skelpack/SkelPack.h"

namespace {

using skeltest::DataPtr;
using skeltest::ReadJson;

// One bone, one slot and the given attachments (JSON array text) in the
// default skin.
std::string WithAttachments(const std::string& attachments)
{
    // The argument is a whole JSON array, brackets included. The tests count on the order written
    // here: root is bone 0, b is bone 1 and s is slot 0, and the weighted vertices name their
    // bones by those numbers.
    return "{'bones':[{'name':'root'},{'name':'b','parent':'root','x':10}],"
           "'slots':[{'name':'s','bone':'b'}],"
           "'skins':[{'name':'default','attachments':" +
           attachments + "}]}";
}

TEST(SkelSkeletonReader, TheHeroReadsWithEveryPartItNeeds)
{
    skeltest::Hero hero;
    ASSERT_TRUE(hero.atlas);
    DataPtr data = hero.Read(skeltest::ReadFileText(skeltest::ContentPath("hero.json")), true);
    ASSERT_TRUE(data) << hero.error;
    EXPECT_GE(data->bones.size(), 4u);
    // Both skins are asserted and not only expected, because later lines call through these
    // pointers and a missing skin would crash the run instead of failing one test.
    ASSERT_NE(nullptr, data->defaultSkin);
    ASSERT_NE(nullptr, data->findSkin("red"));
    EXPECT_NE(nullptr, data->findAnimation("idle"));
    EXPECT_NE(nullptr, data->findAnimation("walk"));
    EXPECT_NE(nullptr, data->findAnimation("TransitionIn"));
    EXPECT_NE(nullptr, data->findAnimation("TransitionOut"));
    EXPECT_EQ(kSkelBlendMultiply, data->slots[static_cast<std::size_t>(data->findSlot("shadow"))].blendMode);
    EXPECT_EQ(kSkelBlendAdditive, data->slots[static_cast<std::size_t>(data->findSlot("glow"))].blendMode);

    const int cape = data->findSlot("cape");
    auto* mesh = static_cast<SkelMeshAttachment*>(data->defaultSkin->getAttachment(cape, "cape"));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(kSkelMesh, mesh->getType());
    EXPECT_EQ(4, mesh->hullLength);
    // The lookup goes to the red skin itself, under the same slot and name as the default skin's
    // cape, so the type check below shows that red holds its own link.
    auto* linked = static_cast<SkelMeshAttachment*>(data->findSkin("red")->getAttachment(cape, "cape"));
    ASSERT_NE(nullptr, linked);
    EXPECT_EQ(kSkelLinkedMesh, linked->getType());
    EXPECT_EQ(mesh, &linked->geometry());  // the parent's shape, not a copy
    // Addresses are compared, not contents: a link with an equal copy of the triangles would still
    // fail.
    EXPECT_EQ(&mesh->triangles, &linked->getTriangles());
    EXPECT_EQ(mesh->worldVerticesLength, linked->worldVerticesLength);
    float u1, v1, u2, v2;  // the same shape point on two pictures
    // The two meshes share a shape but each maps it to its own part of the atlas. Only u is
    // compared, so the two pictures must lie at different horizontal places there; v may be the
    // same.
    mesh->uvAt(4, u1, v1);
    linked->uvAt(4, u2, v2);
    EXPECT_NE(u1, u2);
    EXPECT_EQ(kSkelBoundingBox, data->defaultSkin->getAttachment(data->findSlot("hitbox"), "hitbox")->getType());
}

// Bone world transforms of the hero mid-walk.
std::vector<float> WalkPose(const SkelSkeletonData& data)
{
    SkelSkeleton skeleton(&data);
    // The animation sets the bones' local values and the world transforms are worked out from
    // those afterwards, so swapping these two calls would return the setup pose.
    data.findAnimation("walk")->apply(skeleton, -1.0f, 0.3f, false, nullptr, 1.0f, true);
    skeleton.updateWorldTransform();
    // Each bone adds six floats, in bone order, so a position in the list tells which value it is:
    // value 15 is bone 2 (15 / 6), entry 3 (15 % 6), its d.
    std::vector<float> pose;
    for (const SkelBone& b : skeleton.bones)
        pose.insert(pose.end(), {b.a, b.b, b.c, b.d, b.worldX, b.worldY});
    return pose;
}

TEST(SkelSkeletonReader, TheJsonTextAndItsBinaryFormGiveTheSamePose)
{
    const std::string json = skeltest::ReadFileText(skeltest::ContentPath("hero.json"));
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(SkelPack::PackSkeleton(json, packed, error)) << error;
    ASSERT_FALSE(packed.empty());
    // The binary form opens with the same character as JSON text, so the first byte cannot tell
    // the two apart; the flag given to Read picks the parser.
    EXPECT_EQ('{', packed[0]);

    // Both reads use this one atlas, so a difference between the poses can only come from the two
    // forms. It is declared before the data and therefore destroyed after them.
    skeltest::Hero hero;
    DataPtr fromJson = hero.Read(json, true);
    DataPtr fromBinary = hero.Read(std::string(packed.begin(), packed.end()), false);
    ASSERT_TRUE(fromJson) << hero.error;
    ASSERT_TRUE(fromBinary) << hero.error;
    // The binary form is no JSON text, and JSON text is no binary form.
    EXPECT_FALSE(hero.Read(json, false));
    EXPECT_FALSE(hero.Read(std::string(packed.begin(), packed.end()), true));

    const std::vector<float> a = WalkPose(*fromJson);
    const std::vector<float> b = WalkPose(*fromBinary);
    // Asserted because the loop indexes both lists by the length of a. Equal lengths also mean
    // equal bone counts, as every bone gives six values.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << "value " << i;
}

TEST(SkelSkeletonReader, TheScaleMultipliesLengthsPositionsAndVertices)
{
    // The mesh has six uvs and six vertex numbers; matching counts make the vertices plain x, y
    // pairs, with no weights.
    DataPtr data = ReadJson(WithAttachments("[{'slot':'s','name':'r','x':2,'y':3,'width':10,'height':20},"
                                            "{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0,1,1],"
                                            "'triangles':[0,1,2],'vertices':[1,2,3,4,5,6]}]"),
                            nullptr, 2.0f);
    ASSERT_TRUE(data);
    // Each expected value is the written one times 2: the bone's x 10 becomes 20, the region's x 2
    // becomes 4, its height 20 becomes 40, and every vertex number doubles.
    EXPECT_FLOAT_EQ(20.0f, data->bones[1].x);
    auto* region = static_cast<SkelRegionAttachment*>(data->defaultSkin->getAttachment(0, "r"));
    EXPECT_FLOAT_EQ(4.0f, region->x);
    EXPECT_FLOAT_EQ(40.0f, region->height);
    auto* mesh = static_cast<SkelMeshAttachment*>(data->defaultSkin->getAttachment(0, "m"));
    EXPECT_EQ((SkelVector<float>{2, 4, 6, 8, 10, 12}), mesh->vertices);
}

TEST(SkelSkeletonReader, WeightedVerticesBlendTheirBones)
{
    // Vertex 0 follows root alone; vertex 1 half root, half b (10 units to the
    // right); vertex 2 follows b alone.
    DataPtr data =
        ReadJson(WithAttachments("[{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0,1,1],"
                                 "'triangles':[0,1,2],"
                                 "'vertices':[1, 0,1,1,1,  2, 0,0,0,0.5, 1,0,0,0.5,  1, 1,0,5,1]}]"));
    ASSERT_TRUE(data);
    auto* mesh = static_cast<SkelMeshAttachment*>(data->defaultSkin->getAttachment(0, "m"));
    // Each vertex is written as a bone count, then bone, x, y and weight for each bone. That makes
    // 5 + 9 + 5 = 19 numbers against six uvs, and the differing counts are what mark the mesh as
    // weighted.
    ASSERT_TRUE(mesh->isWeighted());
    SkelSkeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    float world[6];
    mesh->computeWorldVertices(skeleton, skeleton.slots[0], world);
    // Vertex 0 is (1, 1) on root. Vertex 1 is 0.5 * 0 + 0.5 * 10 = 5 across. Vertex 2 is (0, 5) on
    // b, which stands at x 10, so it lands on (10, 5).
    EXPECT_FLOAT_EQ(1.0f, world[0]);
    EXPECT_FLOAT_EQ(1.0f, world[1]);
    EXPECT_FLOAT_EQ(5.0f, world[2]);
    EXPECT_FLOAT_EQ(0.0f, world[3]);
    EXPECT_FLOAT_EQ(10.0f, world[4]);
    EXPECT_FLOAT_EQ(5.0f, world[5]);
}

TEST(SkelSkeletonReader, FaultsFailTheWholeReadWithOneText)
{
    // Three vertices and one triangle, left open so that each case can add its own hull and
    // vertices.
    const std::string mesh = "'type':'mesh','uvs':[0,0,1,0,1,1],'triangles':[0,1,2]";
    // Some texts depend on the order of the checks. Five vertex numbers are not six, so they are
    // read as weighted, and the leading 0 is refused as a bone count. The link to skin 'gone' also
    // names a missing mesh, yet the skin is reported, since it is looked up first. Slot 't' is at
    // place 1, so an offset of 1 asks for place 2 of two slots.
    const struct {
        std::string json;
        const char* error;
    } cases[] = {
        {"[1,2]", "the skeleton is not an object"},
        {"{}", "the skeleton has no bones"},
        {"{'bones':[{'name':'a','parent':'b'},{'name':'b'}]}", "bone 'a': its parent must come before it"},
        {"{'bones':[{'name':'a'},{'name':'a'}]}", "two bones are named 'a'"},
        {"{'bones':[{'name':'a','x':'left'}]}", "'x' is not a number"},
        {"{'bones':[{'name':'a','x':99999999999999999999999999999999999999999.0}]}", "'x' is out of range"},
        {"{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'z'}]}", "no bone 'z'"},
        {"{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'a','blend':'darken'}]}", "slot 's': unknown blend"},
        {"{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'a','color':'ff00'}]}", "'color' is not a colour"},
        {"{'bones':[{'name':'a'},{'name':'b'},{'name':'c'}],'ik':[{'bones':['a','b'],'target':'c'}]}",
         "ik constraint 0: the second bone must be the first one's child"},
        {"{'bones':[{'name':'a'},{'name':'b','parent':'a'}],'ik':[{'bones':['b'],'target':'b'}]}",
         "ik constraint 0: its target is one of its bones"},
        {WithAttachments("[{'slot':'s','name':'p','type':'path'}]"), "Unknown attachment type: 4"},
        {WithAttachments("[{'slot':'s','name':'q','type':'clipping'}]"), "attachment 'q': unknown type"},
        {WithAttachments("[{'slot':'t','name':'q'}]"), "no slot 't'"},
        {WithAttachments("[{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0],'triangles':[0,1,2]}]"),
         "mesh 'm': its uvs do not make 3 to 65535 vertices"},
        {WithAttachments("[{'slot':'s','name':'m'," + mesh + ",'vertices':[0,0,0,0,0]}]"),
         "'vertices' is not a whole number in range"},
        {WithAttachments("[{'slot':'s','name':'m'," + mesh + ",'vertices':[1,0,0,0,1, 1,0,0,0,1, 1,0,0,0,1, 7]}]"),
         "the weighted vertices do not match the vertex count"},
        {WithAttachments("[{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0,1,1],'triangles':[0,1,3],"
                         "'vertices':[0,0,0,0,0,0]}]"),
         "'triangles' is not a whole number in range"},
        {WithAttachments("[{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0,1,1],'triangles':[0,1],"
                         "'vertices':[0,0,0,0,0,0]}]"),
         "mesh 'm': its triangles are not whole"},
        {WithAttachments("[{'slot':'s','name':'m'," + mesh + ",'hull':4,'vertices':[0,0,0,0,0,0]}]"),
         "'hull' is not a whole number in range"},
        {WithAttachments("[{'slot':'s','name':'l','type':'linkedmesh','parent':'nothing'}]"),
         "linked mesh 'l': no mesh 'nothing' to link to"},
        {WithAttachments("[{'slot':'s','name':'l','type':'linkedmesh','parent':'m','skin':'gone'}]"),
         "linked mesh 'l': no skin 'gone'"},
        {WithAttachments("[{'slot':'s','name':'h','type':'boundingbox','vertices':[0,0,1,1]}]"),
         "bounding box 'h' needs at least three x, y pairs"},
        {"{'bones':[{'name':'a'}],'animations':[{'name':'x','bones':[{'bone':'a','rotate':"
         "[{'time':1},{'time':0.5}]}]}]}",
         "animation 'x': key times must not fall"},
        {"{'bones':[{'name':'a'}],'animations':[{'name':'x','bones':[{'bone':'a','rotate':"
         "[{'time':0,'curve':'bouncy'}]}]}]}",
         "animation 'x': unknown curve"},
        {"{'bones':[{'name':'a'}],'animations':[{'name':'x','events':[{'time':0,'name':'e'}]}]}",
         "animation 'x': no event 'e'"},
        {"{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'a'},{'name':'t','bone':'a'}],"
         "'animations':[{'name':'x','drawOrder':[{'time':0,'offsets':[{'slot':'t','offset':1}]}]}]}",
         "animation 'x': a draw-order offset leaves the slots"},
        {"{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'a'},{'name':'t','bone':'a'}],"
         "'animations':[{'name':'x','drawOrder':[{'time':0,'offsets':[{'slot':'t','offset':-1},"
         "{'slot':'s','offset':1}]}]}]}",
         "animation 'x': draw-order offsets must list slots in setup order"},
        {"{'bones':[{'name':'a'}],'animations':[{'name':'x'},{'name':'x'}]}", "two animations are named 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(ReadJson(c.json, &error));
        // The whole text must match, so rewording a message in the reader means changing it in
        // this table too.
        EXPECT_EQ(c.error, error);
    }
}

TEST(SkelSkeletonReader, ALinkedMeshTakesItsParentFromTheSkinItNames)
{
    // The skin with the link comes before the skin that holds its mesh, so the link can only be
    // resolved once all the skins are read.
    DataPtr data = ReadJson(
        "{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'a'}],'skins':["
        "{'name':'other','attachments':[{'slot':'s','name':'l','type':'linkedmesh','parent':'m','skin':'default'}]},"
        "{'name':'default','attachments':[{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0,1,1,0,1],"
        "'triangles':[0,1,2,0,2,3],'hull':4,'vertices':[0,0,1,0,1,1,0,1]}]}]}");
    ASSERT_TRUE(data);
    auto* linked = static_cast<SkelMeshAttachment*>(data->findSkin("other")->getAttachment(0, "l"));
    // The link writes no shape of its own, so these numbers must come from the parent: hull 4, two
    // triangles of three indices, and eight uvs for four vertices.
    EXPECT_EQ(4, linked->hullLength);
    EXPECT_EQ(6u, linked->getTriangles().size());
    EXPECT_EQ(4u, linked->getVertexCount());
}

// The largest block and all the bytes the runtime asked for while a counting
// allocator was set.
std::size_t g_largest = 0;
// Nothing is taken off when a block is released, so this is the sum of all requests, not the peak
// in use.
std::size_t g_total = 0;
// Data read under this allocator is released after the tests have reset it, so the blocks must be
// ones the runtime can release by itself; a header put in front of them would break that.
void* CountingAllocate(std::size_t bytes)
{
    g_largest = std::max(g_largest, bytes);
    g_total += bytes;
    return std::malloc(bytes);
}

TEST(SkelSkeletonReader, CraftedCountsNeverAllocateBeyondWhatTheInputHolds)
{
    const std::string mesh = "'type':'mesh','uvs':[0,0,1,0,1,1],'triangles':[0,1,2]";
    const std::string cases[] = {
        // A weighted vertex claiming two billion bones.
        WithAttachments("[{'slot':'s','name':'m'," + mesh + ",'vertices':[2000000000,0,0,0,1]}]"),
        // A hull and triangle indices far beyond the vertices.
        WithAttachments("[{'slot':'s','name':'m'," + mesh + ",'hull':1000000000,'vertices':[0,0,0,0,0,0]}]"),
        WithAttachments("[{'slot':'s','name':'m','type':'mesh','uvs':[0,0,1,0,1,1],'triangles':[0,1,4000000000],"
                        "'vertices':[0,0,0,0,0,0]}]"),
        // Offsets of a draw order claiming far-away places.
        "{'bones':[{'name':'a'}],'slots':[{'name':'s','bone':'a'}],'animations':[{'name':'x','drawOrder':"
        "[{'time':0,'offsets':[{'slot':'s','offset':2147483647}]}]}]}",
    };
    for (const std::string& json : cases) {
        SCOPED_TRACE(json);
        g_largest = 0;
        SkelSetAllocator(CountingAllocate, nullptr);
        DataPtr data = ReadJson(json);
        // Reset before the checks, so that the counting covers the read alone.
        SkelSetAllocator(nullptr, nullptr);
        EXPECT_FALSE(data);
        // The bound grows with the text: for a few hundred characters it is a few kilobytes, while
        // room for two billion bones would take gigabytes. A count must therefore be checked
        // against the input before memory is asked for.
        EXPECT_LE(g_largest, 16 * json.size());
    }
}

TEST(SkelSkeletonReader, ManyKeysLinksAndDrawOrdersCostNoMoreThanTheTextThatWritesThem)
{
    std::string json = "{'bones':[{'name':'a'}],'slots':[";
    for (int i = 0; i < 300; ++i)
        json += (i ? ",{'name':'s" : "{'name':'s") + std::to_string(i) + "','bone':'a'}";
    // One mesh of 300 vertices, and 400 links to it.
    json += "],'skins':[{'name':'default','attachments':[{'slot':'s0','name':'m','type':'mesh','uvs':[";
    for (int i = 0; i < 600; ++i)
        json += (i ? ",0." : "0.") + std::to_string(i % 10);
    json += "],'vertices':[";
    for (int i = 0; i < 600; ++i)
        json += (i ? ",1" : "1");
    json += "],'triangles':[";
    // A fan around vertex 0: the first triangle is 0, 1, 2 and the last 0, 298, 299, which just
    // reaches the last of the 300 vertices.
    for (int i = 0; i < 298; ++i)
        json += (i ? ",0," : "0,") + std::to_string(i + 1) + "," + std::to_string(i + 2);
    json += "]}";
    // Copying the mesh's 600 coordinates and 600 uvs as 4-byte floats into each link would take
    // 1,920,000 bytes, about twice what the bound allows for this text of roughly 60 KB.
    for (int i = 0; i < 400; ++i)
        json += ",{'slot':'s0','name':'l" + std::to_string(i) + "','type':'linkedmesh','parent':'m'}";
    // 300 draw-order keys over the 300 slots, and 3000 bare rotate keys.
    json += "]}],'animations':[{'name':'x','drawOrder':[";
    // Each key names one slot and moves it by 0. Storing a full order of 300 four-byte places for
    // each of the 300 keys would take 360,000 bytes. No key writes a time, which is accepted
    // because equal times do not fall.
    for (int i = 0; i < 300; ++i)
        json += (i ? ",{'offsets':[{'slot':'s" : "{'offsets':[{'slot':'s") + std::to_string(i) + "','offset':0}]}";
    json += "],'bones':[{'bone':'a','rotate':[";
    // With its comma a bare key is three characters, so the bound leaves 48 bytes for it.
    for (int i = 0; i < 3000; ++i)
        json += i ? ",{}" : "{}";
    json += "]}]}]}";
    g_total = 0;
    SkelSetAllocator(CountingAllocate, nullptr);
    std::string error;
    DataPtr data = ReadJson(json, &error);
    // Reset before the assertion, which leaves the test when it fails and would otherwise leave
    // the counting allocator in place for later tests.
    SkelSetAllocator(nullptr, nullptr);
    ASSERT_TRUE(data) << error;
    EXPECT_LE(g_total, 16 * json.size()) << json.size();
    SkelSkeleton skeleton(data.get());
    data->animations[0]->apply(skeleton, -1.0f, 0.0f, false, nullptr, 1.0f, true);
    // All the offsets are 0, so after the keys are applied the first slot must still be drawn
    // first.
    EXPECT_EQ(&skeleton.slots[0], skeleton.drawOrder[0]);
}

TEST(SkelSkeletonReader, ReadingAFileGoesThroughTheFileHook)
{
    SkelPlainAttachmentLoader loader;
    SkelSkeletonReader reader(&loader, &Opal::GetSkeletonParser(true));
    skeltest::DataPtr data(reader.readSkeletonDataFile(skeltest::ContentPath("fadder1.json").c_str()));
    EXPECT_TRUE(data) << reader.getError().c_str();
    // The same reader is used again after a success, so the failed read must set its own error
    // text.
    EXPECT_FALSE(reader.readSkeletonDataFile(skeltest::ContentPath("nothing.json").c_str()));
    EXPECT_STREQ("cannot read the skeleton file", reader.getError().c_str());
}

}  // namespace
