/*
 * Builds maps from target names to lists of property changes and runs them through the whole
 * cycle: a recorder fills them, a blend mixes two, a mask filters one by another, and single
 * changes are applied to a display object. Target names are compared without regard to case, and
 * the lists are expected in ascending id order, whatever order the values were set in.
 */
#include "sources/opal/Animation/movie/KeyFramePropertyMap.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObject.h"

using namespace OpalAnimation;

namespace {

// Reduces a list to its ids in stored order, so one comparison checks both which properties are
// present and how they are sorted.
std::vector<int> Ids(const KeyFramePropertyList& list)
{
    std::vector<int> ids;
    for (const KeyFramePropertyChange& c : list)
        ids.push_back(c.id);
    return ids;
}

}  // namespace

TEST(KeyFramePropertyRecorder, KeepsOneEntryPerIdInIdOrder)
{
    KeyFramePropertyRecorder none(nullptr);
    none.SetTarget("a");
    none.SetAlpha(0.5f);  // nothing to record into, and no failure

    KeyFramePropertyMap map;
    {
        KeyFramePropertyRecorder recorder(&map);
        recorder.SetAlpha(0.5f);  // no target yet: nothing
        EXPECT_TRUE(map.empty());
        recorder.SetTarget("a");
        recorder.SetAlpha(0.5f);
        recorder.SetAlpha(0.25f);
        recorder.SetVisible(true);
        recorder.SetX(3.0f);
        // Index 4 appears as id 21 in the list below, while index 5 leaves no entry: the accepted
        // range is 0 to 4.
        recorder.SetAnimationValue(4, 7.0f);
        recorder.SetAnimationValue(5, 7.0f);
        // "A" reaches the entry already made for "a", which is why the map still has size 1 at the
        // end.
        recorder.SetTarget("A");
        recorder.SetZOrder(4);
        recorder.SetBlendMode(2);
    }
    ASSERT_EQ(map.size(), 1u);
    const KeyFramePropertyList& list = map["a"];
    EXPECT_EQ(Ids(list), (std::vector<int>{kPropAlpha, kPropX, 21, kPropVisible, kPropZOrder, kPropBlendMode}));
    EXPECT_FLOAT_EQ(list[0].AsFloat(), 0.25f);
    EXPECT_EQ(list[0].type, kValueFloat);
    EXPECT_EQ(list[3].type, kValueBool);
    EXPECT_TRUE(list[3].AsBool());
    EXPECT_EQ(list[4].type, kValueInt);
    EXPECT_EQ(list[4].AsInt(), 4);
}

TEST(KeyFramePropertyMap, BlendWeighsFloatsTruncatesIntsAndSwitchesBoolsAtTheEnd)
{
    KeyFramePropertyMap a;
    KeyFramePropertyMap b;
    a["t"] = {KeyFramePropertyChange::OfFloat(kPropAlpha, 0.0f), KeyFramePropertyChange::OfBool(kPropVisible, false),
              KeyFramePropertyChange::OfInt(kPropZOrder, 2)};
    b["t"] = {KeyFramePropertyChange::OfFloat(kPropX, 8.0f), KeyFramePropertyChange::OfFloat(kPropAlpha, 1.0f),
              KeyFramePropertyChange::OfBool(kPropVisible, true), KeyFramePropertyChange::OfInt(kPropZOrder, 5)};
    // The literal above puts x before alpha, so it is sorted into the id order that a recorder
    // would have produced.
    std::sort(b["t"].begin(), b["t"].end(), [](auto& l, auto& r) { return l.id < r.id; });
    b["only_b"] = {KeyFramePropertyChange::OfFloat(kPropY, 4.0f)};

    KeyFramePropertyMap out;
    // With equal weights alpha becomes 0 * 0.5 + 1 * 0.5 = 0.5, and z order 2 * 0.5 + 5 * 0.5 =
    // 3.5 before truncation.
    BlendPropertyMaps(a, 0.5f, b, 0.5f, out);
    const KeyFramePropertyList& t = out["t"];
    EXPECT_EQ(Ids(t), (std::vector<int>{kPropAlpha, kPropX, kPropVisible, kPropZOrder}));
    EXPECT_FLOAT_EQ(t[0].AsFloat(), 0.5f);
    EXPECT_FLOAT_EQ(t[1].AsFloat(), 8.0f);  // only B sets it: unweighted
    EXPECT_FALSE(t[2].AsBool());            // A's value until B's weight reaches 1
    EXPECT_EQ(t[3].AsInt(), 3);             // truncation of 3.5
    EXPECT_FLOAT_EQ(out["only_b"][0].AsFloat(), 4.0f);

    // A weight of 0.995 already counts as having reached 1, so a bool does not depend on the
    // weight being exactly 1.
    BlendPropertyMaps(a, 0.0f, b, 0.995f, out);
    EXPECT_TRUE(out["t"][2].AsBool());

    // In place: out is A itself.
    KeyFramePropertyMap self = a;
    BlendPropertyMaps(self, 0.5f, b, 0.5f, self);
    EXPECT_FLOAT_EQ(self["t"][0].AsFloat(), 0.5f);
}

TEST(KeyFramePropertyMap, MaskKeepsThePairsTheReferenceSets)
{
    KeyFramePropertyMap a;
    a["t"] = {KeyFramePropertyChange::OfFloat(kPropAlpha, 0.2f), KeyFramePropertyChange::OfFloat(kPropX, 1.0f)};
    a["u"] = {KeyFramePropertyChange::OfFloat(kPropX, 1.0f)};
    KeyFramePropertyMap reference;
    reference["T"] = {KeyFramePropertyChange::OfFloat(kPropX, 9.0f)};
    KeyFramePropertyMap out;
    out["stale"] = {};
    // "T" matches "t" and lets x through with the value from a, 1.0, not the reference's 9.0.
    // Alpha and all of "u" have no counterpart and drop out, and the stale entry shows that
    // earlier output is discarded.
    MaskPropertyMap(a, reference, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Ids(out["t"]), (std::vector<int>{kPropX}));
    EXPECT_FLOAT_EQ(out["t"][0].AsFloat(), 1.0f);
}

TEST(KeyFramePropertyMap, ApplyChangeUsesTheSetterOfEachId)
{
    DisplayObject o;
    o.width = 10.0f;
    o.height = 10.0f;
    ApplyPropertyChange(&o, KeyFramePropertyChange::OfFloat(kPropX, 5.0f));
    ApplyPropertyChange(&o, KeyFramePropertyChange::OfFloat(kPropAnimationValue0 + 2, 0.5f));
    ApplyPropertyChange(&o, KeyFramePropertyChange::OfInt(kPropZOrder, 7));
    ApplyPropertyChange(&o, KeyFramePropertyChange::OfBool(kPropMirrorY, true));
    // Both coordinates are set first, so the check on y shows that changing the centre's x leaves
    // y at 2.
    o.rotation_center = {1.0f, 2.0f};
    ApplyPropertyChange(&o, KeyFramePropertyChange::OfFloat(kPropRotationCenterX, 3.0f));
    ApplyPropertyChange(&o, KeyFramePropertyChange::OfFloat(99, 3.0f));  // ignored
    EXPECT_FLOAT_EQ(o.x, 5.0f);
    EXPECT_FLOAT_EQ(o.animation_value[2], 0.5f);
    EXPECT_EQ(o.z_order, 7);
    EXPECT_TRUE(o.mirror_y);
    EXPECT_FLOAT_EQ(o.GetRotationCenter(true).x, 3.0f);
    EXPECT_FLOAT_EQ(o.GetRotationCenter(true).y, 2.0f);
}
