// Posing: world transforms with y up and y down, flips, one- and two-bone
// inverse kinematics, skins over the default skin, and regions placed in the
// world.

#include "platform/skeletal/SkelSkeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/skeletal/SkelTestSupport.h"

namespace {

using skeltest::DataPtr;
using skeltest::ReadJson;

class SkelSkeletonTest : public ::testing::Test {
protected:
    void TearDown() override { SkelBone::setYDown(false); }
};

const char* const kArm =
    "{'bones':[{'name':'root','x':10,'y':20,'rotation':90},{'name':'child','parent':'root','x':5,'length':8}]}";

TEST_F(SkelSkeletonTest, WorldTransformsFollowTheParentsWithYUpOrYDown)
{
    DataPtr data = ReadJson(kArm);
    ASSERT_TRUE(data);
    SkelSkeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    const SkelBone& root = skeleton.bones[0];
    const SkelBone& child = skeleton.bones[1];
    EXPECT_NEAR(0.0f, root.a, 1e-6f);
    EXPECT_NEAR(-1.0f, root.b, 1e-6f);
    EXPECT_NEAR(1.0f, root.c, 1e-6f);
    EXPECT_NEAR(10.0f, child.worldX, 1e-5f);
    EXPECT_NEAR(25.0f, child.worldY, 1e-5f);

    SkelBone::setYDown(true);
    skeleton.updateWorldTransform();
    EXPECT_NEAR(-1.0f, root.c, 1e-6f);
    EXPECT_NEAR(-20.0f, root.worldY, 1e-5f);
    EXPECT_NEAR(-25.0f, child.worldY, 1e-5f);

    // A flip mirrors the root; the skeleton's own position is not mirrored.
    skeleton.flipX = true;
    skeleton.x = 100.0f;
    skeleton.updateWorldTransform();
    EXPECT_NEAR(90.0f, root.worldX, 1e-5f);
    EXPECT_NEAR(90.0f, child.worldX, 1e-5f);
}

TEST_F(SkelSkeletonTest, OneBoneIkPointsTheBoneAtItsTarget)
{
    DataPtr data = ReadJson(
        "{'bones':[{'name':'root'},{'name':'aim','parent':'root','x':3},"
        "{'name':'target','parent':'root','x':3,'y':10}],"
        "'ik':[{'bones':['aim'],'target':'target'}]}");
    ASSERT_TRUE(data);
    for (bool yDown : {false, true}) {
        SCOPED_TRACE(yDown);
        SkelBone::setYDown(yDown);
        SkelSkeleton skeleton(data.get());
        skeleton.updateWorldTransform();
        const SkelBone& aim = skeleton.bones[1];
        // The bone's x axis points at the target.
        EXPECT_NEAR(0.0f, aim.a, 1e-5f);
        EXPECT_NEAR(yDown ? -1.0f : 1.0f, aim.c, 1e-5f);
        EXPECT_FLOAT_EQ(0.0f, aim.rotation);  // the pose itself is left as it was
    }
}

TEST_F(SkelSkeletonTest, AfterIkTheConstrainedBonesChildrenFollowAndOtherBonesStay)
{
    // "hand" hangs off the constrained bone; "other" comes after it in the
    // list but on another branch, turned a quarter and sheared.
    DataPtr data = ReadJson(
        "{'bones':[{'name':'root'},{'name':'aim','parent':'root','x':3},"
        "{'name':'hand','parent':'aim','x':4},"
        "{'name':'target','parent':'root','x':3,'y':10},"
        "{'name':'other','parent':'root','x':1,'y':2,'rotation':90,'shearY':30}],"
        "'ik':[{'bones':['aim'],'target':'target'}]}");
    ASSERT_TRUE(data);
    SkelSkeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    const SkelBone& hand = skeleton.bones[2];
    EXPECT_NEAR(3.0f, hand.worldX, 1e-5f);  // 4 along the aim, which points up at the target
    EXPECT_NEAR(4.0f, hand.worldY, 1e-5f);
    const SkelBone& other = skeleton.bones[4];
    EXPECT_NEAR(1.0f, other.worldX, 1e-5f);
    EXPECT_NEAR(2.0f, other.worldY, 1e-5f);
    // x axis at 90 degrees, y axis at 90 + 90 + 30.
    EXPECT_NEAR(0.0f, other.a, 1e-6f);
    EXPECT_NEAR(1.0f, other.c, 1e-6f);
    EXPECT_NEAR(std::cos(210.0f * 3.14159265f / 180.0f), other.b, 1e-5f);
    EXPECT_NEAR(std::sin(210.0f * 3.14159265f / 180.0f), other.d, 1e-5f);
}

// The tip of a bone: its world position plus its length along its x axis.
void Tip(const SkelBone& bone, float& x, float& y)
{
    x = bone.worldX + bone.a * bone.data->length;
    y = bone.worldY + bone.c * bone.data->length;
}

TEST_F(SkelSkeletonTest, TwoBoneIkReachesATargetInReachAndPointsAtOneBeyond)
{
    for (bool bendPositive : {true, false}) {
        SCOPED_TRACE(bendPositive);
        DataPtr data = ReadJson(std::string("{'bones':[{'name':'root'},{'name':'upper','parent':'root','length':10},"
                                            "{'name':'lower','parent':'upper','x':10,'length':10},"
                                            "{'name':'target','parent':'root','x':12,'y':6}],"
                                            "'ik':[{'bones':['upper','lower'],'target':'target','bendPositive':") +
                                (bendPositive ? "true" : "false") + "}]}");
        ASSERT_TRUE(data);
        SkelSkeleton skeleton(data.get());
        SkelBone::setYDown(true);
        skeleton.updateWorldTransform();
        float x;
        float y;
        Tip(skeleton.bones[2], x, y);
        EXPECT_NEAR(12.0f, x, 1e-3f);
        EXPECT_NEAR(-6.0f, y, 1e-3f);
        // The elbow bends to one side or the other of the line to the target.
        const SkelBone& lower = skeleton.bones[2];
        const float side = 12.0f * lower.worldY - (-6.0f) * lower.worldX;
        EXPECT_TRUE(bendPositive ? side > 0.0f : side < 0.0f) << side;

        // Out of reach: both bones point straight at the target.
        skeleton.bones[3].x = 40.0f;
        skeleton.bones[3].y = 0.0f;
        skeleton.updateWorldTransform();
        Tip(lower, x, y);
        EXPECT_NEAR(20.0f, x, 1e-3f);
        EXPECT_NEAR(0.0f, y, 1e-3f);
    }
}

TEST_F(SkelSkeletonTest, SkinsFallBackToTheDefaultSkinAndSwitchWhatSlotsShow)
{
    DataPtr data = ReadJson(
        "{'bones':[{'name':'root'}],"
        "'slots':[{'name':'body','bone':'root','attachment':'body'},{'name':'hat','bone':'root','attachment':'hat'},"
        "{'name':'badge','bone':'root'}],"
        "'skins':[{'name':'default','attachments':[{'slot':'body','name':'body'},{'slot':'hat','name':'hat'}]},"
        "{'name':'red','attachments':[{'slot':'body','name':'body','path':'body_red'},"
        "{'slot':'badge','name':'badge'}]}]}");
    ASSERT_TRUE(data);
    SkelSkeleton skeleton(data.get());
    SkelAttachment* defaultBody = data->defaultSkin->getAttachment(0, "body");
    SkelAttachment* redBody = data->findSkin("red")->getAttachment(0, "body");
    EXPECT_EQ(defaultBody, skeleton.slots[0].attachment);
    ASSERT_TRUE(skeleton.setSkinByName("red"));
    EXPECT_EQ(redBody, skeleton.slots[0].attachment);
    EXPECT_EQ(data->defaultSkin->getAttachment(1, "hat"), skeleton.slots[1].attachment);
    EXPECT_EQ(nullptr, skeleton.slots[2].attachment);  // no setup attachment
    EXPECT_EQ(data->findSkin("red")->getAttachment(2, "badge"), skeleton.getAttachment(2, "badge"));
    EXPECT_FALSE(skeleton.setSkinByName("Red"));
    EXPECT_EQ(data->findSkin("red"), skeleton.getSkin());
    skeleton.slots[0].attachment = nullptr;
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(redBody, skeleton.slots[0].attachment);
}

TEST_F(SkelSkeletonTest, ARegionsCornersFollowItsBoneAndItsOwnPlacement)
{
    DataPtr data = ReadJson(
        "{'bones':[{'name':'root','x':100,'y':50,'rotation':90}],"
        "'slots':[{'name':'s','bone':'root','attachment':'r'}],"
        "'skins':[{'name':'default','attachments':[{'slot':'s','name':'r','x':10,"
        "'width':20,'height':10}]}]}");
    ASSERT_TRUE(data);
    SkelBone::setYDown(true);
    SkelSkeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    auto* region = static_cast<SkelRegionAttachment*>(skeleton.slots[0].attachment);
    float world[8];
    region->computeWorldVertices(skeleton.bones[0], world);
    // Bone space: from (0, -5) to (20, 5); the bone points up the screen (the
    // picture's size is unknown, so it fills the rectangle).
    const float expected[8] = {105, -50, 95, -50, 95, -70, 105, -70};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(expected[i], world[i], 1e-4f) << i;
}

}  // namespace
