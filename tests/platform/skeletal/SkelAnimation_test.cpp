// Timelines: linear, stepped and bezier curves, rotations the short way
// round, blending by alpha, colours, attachments, draw order and the window
// in which event keys fire.

#include "platform/skeletal/SkelAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/skeletal/SkelTestSupport.h"

namespace {

using skeltest::DataPtr;
using skeltest::ReadJson;

// The bone's setup rotation is 10 and keyed angles are added to it, so an angle of 90 reads as 100
// in the tests below.
DataPtr Rotating(const std::string& keys)
{
    return ReadJson(
        "{'bones':[{'name':'b','rotation':10}],'animations':[{'name':'a','bones':[{'bone':'b',"
        "'rotate':" +
        keys + "}]}]}");
}

float RotationAt(const SkelSkeletonData& data, float time, float alpha = 1.0f)
{
    // A new skeleton for each reading starts from the setup pose, so no earlier reading can leak
    // into a blend.
    SkelSkeleton skeleton(&data);
    // The -1 stands for no earlier apply, and the null sink means that no events are wanted.
    data.animations[0]->apply(skeleton, -1.0f, time, false, nullptr, alpha, true);
    return skeleton.bones[0].rotation;
}

TEST(SkelAnimation, CurvesShapeTheWayBetweenTwoKeys)
{
    DataPtr linear = Rotating("[{'time':0,'angle':0},{'time':1,'angle':90}]");
    DataPtr stepped = Rotating("[{'time':0,'angle':0,'curve':'stepped'},{'time':1,'angle':90}]");
    DataPtr eased = Rotating("[{'time':0,'angle':0,'curve':[0.5,0,0.5,1]},{'time':1,'angle':90}]");
    // The lines below dereference all three, so a text that failed to read has to stop the test
    // here.
    ASSERT_TRUE(linear && stepped && eased);
    EXPECT_FLOAT_EQ(1.0f, linear->animations[0]->getDuration());
    // Before the first key nothing changes; after the last the last value holds.
    EXPECT_FLOAT_EQ(10.0f, RotationAt(*linear, -0.5f));
    EXPECT_NEAR(10.0f + 45.0f, RotationAt(*linear, 0.5f), 1e-4f);
    EXPECT_NEAR(100.0f, RotationAt(*linear, 3.0f), 1e-4f);
    // A stepped curve keeps the first key's value right up to the second key and jumps exactly on
    // it.
    EXPECT_FLOAT_EQ(10.0f, RotationAt(*stepped, 0.99f));
    EXPECT_NEAR(100.0f, RotationAt(*stepped, 1.0f), 1e-4f);
    // Symmetric ease: slow at the ends, the middle at the middle.
    EXPECT_NEAR(55.0f, RotationAt(*eased, 0.5f), 0.5f);
    // A straight line would be at 28 here and at 82 at time 0.8. The ease has to lie more than 5
    // degrees below the first and above the second, so a curve read as linear fails both.
    EXPECT_LT(RotationAt(*eased, 0.2f), 10.0f + 0.2f * 90.0f - 5.0f);
    EXPECT_GT(RotationAt(*eased, 0.8f), 10.0f + 0.8f * 90.0f + 5.0f);
    // Alpha blends from the current pose toward the keyed one.
    EXPECT_NEAR(10.0f + 22.5f, RotationAt(*linear, 0.5f, 0.5f), 1e-4f);
}

TEST(SkelAnimation, RotationsTurnTheShortWayRound)
{
    // From 170 to -170 is 20 degrees by way of 180 but 340 by way of 0. Plain interpolation of the
    // numbers would give 0 in the middle.
    DataPtr data = Rotating("[{'time':0,'angle':170},{'time':1,'angle':-170}]");
    ASSERT_TRUE(data);
    const float middle = RotationAt(*data, 0.5f) - 10.0f;
    // Half a turn may come out as 180 or -180, the same direction, so only its size is compared.
    EXPECT_NEAR(180.0f, std::fabs(middle), 1e-3f);
}

TEST(SkelAnimation, TranslateScaleAndShearAreRelativeToTheSetupPose)
{
    DataPtr data = ReadJson(
        "{'bones':[{'name':'b','x':5,'scaleX':2,'shearY':3}],'animations':[{'name':'a',"
        "'bones':[{'bone':'b','translate':[{'time':0,'x':10,'y':-4}],"
        "'scale':[{'time':0,'x':0.5,'y':3}],'shear':[{'time':0,'x':7,'y':1}]}]}]}");
    ASSERT_TRUE(data);
    SkelSkeleton skeleton(data.get());
    data->animations[0]->apply(skeleton, -1.0f, 0.0f, false, nullptr, 1.0f, true);
    const SkelBone& b = skeleton.bones[0];
    // Translation and shear add to the setup pose, while scale multiplies it: x is 5 + 10, scaleX
    // is 2 times 0.5 and shearY is 3 + 1. Fields the setup leaves out count as 0, or 1 for a
    // scale.
    EXPECT_FLOAT_EQ(15.0f, b.x);
    EXPECT_FLOAT_EQ(-4.0f, b.y);
    EXPECT_FLOAT_EQ(1.0f, b.scaleX);
    EXPECT_FLOAT_EQ(3.0f, b.scaleY);
    EXPECT_FLOAT_EQ(7.0f, b.shearX);
    EXPECT_FLOAT_EQ(4.0f, b.shearY);
}

TEST(SkelAnimation, SlotKeysSetColourAttachmentAndDrawOrder)
{
    DataPtr data = ReadJson(
        "{'bones':[{'name':'b'}],"
        "'slots':[{'name':'s0','bone':'b','attachment':'x'},{'name':'s1','bone':'b'},{'name':'s2','bone':'b'}],"
        "'skins':[{'name':'default','attachments':[{'slot':'s0','name':'x'},{'slot':'s0','name':'y'}]}],"
        "'animations':[{'name':'a',"
        "'slots':[{'slot':'s0','color':[{'time':0,'color':'ff000080'},{'time':1,'color':'0000ff00'}],"
        "'attachment':[{'time':0.5,'name':'y'},{'time':1,'name':null}]}],"
        "'drawOrder':[{'time':0.5,'offsets':[{'slot':'s0','offset':2}]},{'time':1,'offsets':[]}]}]}");
    ASSERT_TRUE(data);
    SkelSkeleton skeleton(data.get());
    const SkelAnimation& a = *data->animations[0];
    a.apply(skeleton, -1.0f, 0.5f, false, nullptr, 1.0f, true);
    // This reference stays on the skeleton's own slot, so the checks after the later applies see
    // the new values through it.
    const SkelSlot& s0 = skeleton.slots[0];
    EXPECT_NEAR(0.5f, s0.color.r, 1e-4f);
    EXPECT_NEAR(0.5f, s0.color.b, 1e-4f);
    // The first key's alpha of 0x80 is 128 / 255, or 0.502, and half way to 0 that is 0.251; hence
    // the wider tolerance.
    EXPECT_NEAR(0.25f, s0.color.a, 1e-3f);
    EXPECT_EQ(data->defaultSkin->getAttachment(0, "y"), s0.attachment);
    // An offset of 2 moves s0 from place 0 to place 2, and the other two close up in their old
    // order.
    EXPECT_EQ(&skeleton.slots[1], skeleton.drawOrder[0]);
    EXPECT_EQ(&skeleton.slots[2], skeleton.drawOrder[1]);
    EXPECT_EQ(&skeleton.slots[0], skeleton.drawOrder[2]);
    // Not discrete: attachments and draw order stay.
    a.apply(skeleton, -1.0f, 1.0f, false, nullptr, 1.0f, false);
    // The key at time 1 names no attachment, so a discrete apply would have cleared the slot here.
    EXPECT_NE(nullptr, s0.attachment);
    EXPECT_EQ(&skeleton.slots[0], skeleton.drawOrder[2]);
    a.apply(skeleton, -1.0f, 1.0f, false, nullptr, 1.0f, true);
    EXPECT_EQ(nullptr, s0.attachment);
    // An empty list of offsets is a key too: it brings back the setup order.
    EXPECT_EQ(&skeleton.slots[0], skeleton.drawOrder[0]);
}

// Keeps only the times of the keys, in the order they fire, which is enough to tell the three keys
// apart and to show the order across a loop.
class Sink : public SkelEventSink {
public:
    void fire(const SkelEvent& event) override { times.push_back(event.time); }
    std::vector<float> times;
};

TEST(SkelAnimation, EventKeysFireOnceInTheWindowSinceTheLastApply)
{
    DataPtr data = ReadJson(
        "{'bones':[{'name':'b'}],'events':[{'name':'e'}],'animations':[{'name':'a','events':"
        "[{'time':0,'name':'e'},{'time':0.5,'name':'e'},{'time':1,'name':'e'}]}]}");
    ASSERT_TRUE(data);
    SkelSkeleton skeleton(data.get());
    const SkelAnimation& a = *data->animations[0];
    // The window leaves out its start and takes in its end, so a key that fired at the end of one
    // apply is not fired again by the next. That is why the first apply needs a last time below 0
    // to reach the key at 0.
    const struct {
        float last;
        float time;
        bool wrapped;
        std::vector<float> fired;
    } cases[] = {
        {-1.0f, 0.0f, false, {0.0f}},        // the first apply takes the key at 0
        {0.0f, 0.5f, false, {0.5f}},         // (last, time]
        {0.5f, 0.5f, false, {}},             // no time passed
        {0.75f, 0.25f, true, {1.0f, 0.0f}},  // looped: (0.75, end], then [0, 0.25]
        {0.25f, 0.75f, false, {0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        Sink sink;
        // The window comes entirely from the arguments, so the cases can share one skeleton and
        // need not follow on from each other.
        a.apply(skeleton, c.last, c.time, c.wrapped, &sink, 1.0f, true);
        EXPECT_EQ(c.fired, sink.times);
        Sink quiet;
        // The same window again, but not discrete: the keys in it are passed over even though a
        // sink is given.
        a.apply(skeleton, c.last, c.time, c.wrapped, &quiet, 1.0f, false);
        EXPECT_TRUE(quiet.times.empty());
    }
}

}  // namespace
