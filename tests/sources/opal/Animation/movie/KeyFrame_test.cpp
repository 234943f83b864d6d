/*
 * Parses key frames from small XML strings, applies or interpolates them on a two-object tree, and
 * writes them out again. Each parsed frame has a mask that tells which properties it sets, and
 * that mask decides which setters run. The Recorder objects in the tree log their setter calls to
 * a shared journal, so the tests can check the order of calls and the calls left out, besides the
 * resulting values. Captured key frames and the recording of tweens into property maps are covered
 * too.
 */
#include "sources/opal/Animation/movie/KeyFrame.h"

#include <gtest/gtest.h>

#include "sources/opal/sound/SoundHost.h"
#include "tests/sources/opal/Animation/movie/MovieTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/opal/TestSoundHost.h"

using namespace OpalAnimation;
using namespace movie_test;

namespace {

// A document that does not parse marks the test as failed but still yields a default KeyFrame, so
// the caller goes on to its own checks. The library is used to look up sound ids and may be null.
KeyFrame ReadKeyFrame(const std::string& xml, Opal::ObjectLibrary* library = nullptr)
{
    KeyFrame keyFrame;
    auto doc = ParseDoc(xml);
    EXPECT_TRUE(doc);
    if (doc)
        keyFrame.ParseDOM(FirstElement(*doc), library);
    return keyFrame;
}

// Turns bit numbers into a mask: Bits({27, 28}) gives 0x08000000 | 0x10000000 = 0x18000000. Each
// number must lie in 0 to 31, as shifting a 32-bit value further is undefined.
constexpr std::uint32_t Bits(std::initializer_list<int> bits)
{
    std::uint32_t mask = 0;
    for (int b : bits)
        mask |= 1u << b;
    return mask;
}

// A clip-like root with recorders "a" and "b" below it.
struct Tree {
    Tree()
    {
        PrepareMovieTests();
        a = new Recorder;
        a->name = "a";
        b = new Recorder;
        b->name = "b";
        // Passing true hands the object to its parent, so a and b remain valid only as long as
        // root does and must not be deleted separately.
        root.AddChild(a, true);
        a->AddChild(b, true);
    }
    DisplayObject root;
    Recorder* a = nullptr;
    Recorder* b = nullptr;
};

}  // namespace

TEST(Frame, OnlyTheTableAttributesMarkProperties)
{
    struct Case {
        const char* attributes;
        std::uint32_t mask;
    };
    // Width alone gives an empty mask, yet size='50,20' marks both width and height, and scale='2'
    // marks both axes. The animation values occupy bits 27 to 31: the attribute without a number
    // is the first, so animation_value2 is bit 28 and animation_value5 is bit 31, the top of the
    // mask.
    const Case cases[] = {
        {"width='50'", 0},
        {"width='50' height='3' x_rotation='1' rgb_shade='1,1,1' rot_deg='4' mouse_visible='false'", 0},
        {"size='50,20'", Bits({kFrameWidth, kFrameHeight})},
        {"rect='1,2,3,4'", Bits({kFrameX, kFrameY, kFrameWidth, kFrameHeight})},
        {"x='10'", Bits({kFrameX})},
        {"POSITION='1,2'", Bits({kFrameX, kFrameY})},
        {"scale='2'", Bits({kFrameScaleX, kFrameScaleY})},
        {"skew='2'", Bits({kFrameSkewX, kFrameSkewY})},
        {"animation_value5='1'", Bits({31})},
        {"animation_value='1' animation_value2='1'", Bits({27, 28})},
        {"visible='false' z_order='3' clip_rect='0,0,1,1' blendmode='1'",
         Bits({kFrameVisible, kFrameZOrder, kFrameClipRect, kFrameBlendMode})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const KeyFrame k = ReadKeyFrame(std::string("<KeyFrame><Frame target='t' ") + c.attributes + "/></KeyFrame>");
        ASSERT_EQ(k.frames.size(), 1u);
        EXPECT_EQ(k.frames[0].property_mask, c.mask);
    }
    // When both are given, size wins over the width written before it: 7, not 50.
    const KeyFrame sized = ReadKeyFrame("<KeyFrame><Frame target='t' width='50' size='7,20'/></KeyFrame>");
    EXPECT_FLOAT_EQ(sized.frames[0].width, 7.0f);
    EXPECT_FLOAT_EQ(sized.frames[0].height, 20.0f);
}

TEST(KeyFrame, ReadsFramesTextsAndEasing)
{
    const KeyFrame k = ReadKeyFrame(
        "<KeyFrame time='1.5'>"
        "<Frame target='a' alpha='0.5' ease_func='bounce' ease_type='ease_out'/>"
        "<Frame x='1'/>"
        "<Frame target='A' y='2' name='other'/>"
        "<Frame target='b' name='renamed'/>"
        "<Script><![CDATA[a &amp; b]]></Script>"
        "<Directive>x &amp; y</Directive>"
        "<Sound name='ping'/>"
        "</KeyFrame>");
    EXPECT_FLOAT_EQ(k.time, 1.5f);
    ASSERT_EQ(k.frames.size(), 2u);  // the second "a" read onto the first; no target: ignored
    // Merging keeps the alpha bit of the first "a" frame and adds the y bit of the second, so
    // neither reading clears the other.
    EXPECT_EQ(k.frames[0].property_mask, Bits({kFrameAlpha, kFrameY}));
    EXPECT_EQ(k.frames[0].ease_func, OpalTweener::BOUNCE);
    EXPECT_EQ(k.frames[0].ease_type, OpalTweener::EASE_OUT);
    EXPECT_EQ(k.frames[1].name, "b");  // the target overrides a "name"
    // CDATA text is taken literally, so the entity survives in the script, whereas in the ordinary
    // text of the directive it is decoded to a plain ampersand.
    EXPECT_EQ(k.script, "a &amp; b");
    EXPECT_EQ(k.directive, "x & y");
    EXPECT_EQ(k.sound_name, "ping");
    EXPECT_EQ(k.sound_id, -1);  // no library given: not looked up
}

TEST(KeyFrame, LooksUpTheSoundInTheLibraryItIsReadWith)
{
    // The application's library knows another id under the same name: a
    // screen's own sound must not be taken from there.
    testsupport::TestSoundHost host;
    host.samples["ping"] = 3;
    Opal::SetSoundHost(&host);
    testsupport::TestObjectLibrary library;
    library.samples["ping"] = 7;
    testsupport::LogCapture log;
    EXPECT_EQ(ReadKeyFrame("<KeyFrame><Sound name='ping'/></KeyFrame>", &library).sound_id, 7);
    // An unknown sound does not stop the parse; it leaves the id at -1 and a line in the log.
    EXPECT_EQ(ReadKeyFrame("<KeyFrame><Sound name='none'/></KeyFrame>", &library).sound_id, -1);
    EXPECT_TRUE(log.contains("GetSample: 'none' not found"));
    // The host is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    Opal::SetSoundHost(nullptr);
}

TEST(KeyFrame, ApplyFrameCallsTheSettersInTheirFixedOrder)
{
    Tree tree;
    const KeyFrame k = ReadKeyFrame(
        "<KeyFrame><Frame target='a' z_order='2' rect='1,2,30,40' visible='false' alpha='0.5' rotation='1' "
        "clip_rect='0,0,5,5'/></KeyFrame>");
    // z_order stands first in the XML but is called last, so the order comes from ApplyFrame and
    // not from the attributes. The rect sets four properties and gives four calls: position twice,
    // then width and height.
    KeyFrame::ApplyFrame(tree.a, k.frames[0]);
    EXPECT_EQ(SetterJournal(),
              (std::vector<std::string>{"a clip_rect", "a rotation", "a alpha", "a position", "a position", "a width",
                                        "a height", "a visible", "a z_order"}));
    EXPECT_FLOAT_EQ(tree.a->x, 1.0f);
    EXPECT_FLOAT_EQ(tree.a->height, 40.0f);
    EXPECT_FALSE(tree.a->visible);
    // A null object must be tolerated; returning without a crash is the whole check.
    KeyFrame::ApplyFrame(nullptr, k.frames[0]);
}

TEST(KeyFrame, ApplyCapturesTheResultingStatesAndInterpolateEasesFromThem)
{
    Tree tree;
    // A start value other than 0 reveals whether applying a frame that names only x also writes y.
    tree.b->y = 7.0f;
    // Alpha is written on a scale of 0 to 255 here, so 255 is read as 1.0 and 127.5 as 0.5. The
    // frame for "missing" has no object in the tree and has to be passed over.
    KeyFrame from = ReadKeyFrame(
        "<KeyFrame><Frame target='b' x='10' alpha='255'/><Frame target='a' visible='true' alpha='127.5'/>"
        "<Frame target='missing' x='1'/></KeyFrame>");
    KeyFrame to = ReadKeyFrame(
        "<KeyFrame time='1'><Frame target='b' x='20' alpha='127.5'/>"
        "<Frame target='a' visible='false' alpha='127.5'/></KeyFrame>");
    from.Apply(&tree.root);
    EXPECT_FLOAT_EQ(tree.b->x, 10.0f);
    EXPECT_FLOAT_EQ(tree.b->y, 0.0f);  // the frame's own y comes with its x
    // The dictionary now holds the live state with every bit.
    EXPECT_EQ(from.display_object_dictionary.at("b").property_mask, Frame::kAllProperties);

    // Drops the calls made by Apply, so the comparison below sees those of Interpolate alone.
    SetterJournal().clear();
    // Only the ratio of time to duration counts, here 500 / 1000 = 0.5. That puts x at 10 + (20 -
    // 10) * 0.5 = 15 and alpha halfway from 1.0 to 0.5, at 0.75.
    from.Interpolate(&tree.root, to, 500.0f, 1000.0f);
    EXPECT_FLOAT_EQ(tree.b->x, 15.0f);
    EXPECT_FLOAT_EQ(tree.b->alpha, 0.75f);
    // Equal alpha: no call; visibility switches only when a key frame applies.
    EXPECT_EQ(SetterJournal(), (std::vector<std::string>{"b alpha", "b position"}));
    EXPECT_TRUE(tree.a->visible);
    to.Apply(&tree.root);
    EXPECT_FALSE(tree.a->visible);

    // Duration 0 applies the current key frame outright.
    from.Interpolate(&tree.root, to, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(tree.b->x, 10.0f);
    EXPECT_TRUE(tree.a->visible);
}

TEST(KeyFrame, RecordInterpolatedRecordsTheTweenInIdOrder)
{
    Tree tree;
    KeyFrame from = ReadKeyFrame("<KeyFrame><Frame target='b' x='10' y='1' alpha='255' visible='false'/></KeyFrame>");
    KeyFrame to = ReadKeyFrame("<KeyFrame time='1'><Frame target='b' x='20' y='1' alpha='0'/></KeyFrame>");
    KeyFramePropertyMap map;
    // No object is passed and nothing was applied before, so the values come from the two frames
    // alone. A quarter of the way, alpha is 1 - 0.25 = 0.75 and x is 10 + 10 * 0.25 = 12.5.
    // Visible cannot be tweened and is left out, which makes three entries.
    from.RecordInterpolated(&map, to, 0.25f, 1.0f);
    const KeyFramePropertyList& b = map["b"];
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].id, kPropAlpha);
    EXPECT_FLOAT_EQ(b[0].AsFloat(), 0.75f);
    EXPECT_EQ(b[1].id, kPropX);
    EXPECT_FLOAT_EQ(b[1].AsFloat(), 12.5f);
    EXPECT_EQ(b[2].id, kPropY);  // equal values recorded as they are
    EXPECT_FLOAT_EQ(b[2].AsFloat(), 1.0f);

    // Recorded in full against an empty key frame: discrete properties too.
    KeyFramePropertyMap full;
    KeyFrame empty;
    from.RecordInterpolated(&full, empty, 0.0f, -1.0f);
    ASSERT_EQ(full["b"].size(), 4u);
    EXPECT_EQ(full["b"][3].id, kPropVisible);
    EXPECT_FALSE(full["b"][3].AsBool());
}

TEST(KeyFrame, DuplicateTargetsWarnOnEveryRebuild)
{
    testsupport::LogCapture log;
    KeyFrame k(0.0f);
    // The frames are filled in by hand because ParseDOM would merge "a" and "A" into one frame,
    // and the duplicate would never arise.
    k.frames.resize(2);
    k.frames[0].name = "a";
    k.frames[1].name = "A";
    k.FillDisplayObjectDictionary();
    k.FillDisplayObjectDictionary();
    EXPECT_EQ(log.count("WARNING: OpalAnimation::KeyFrame::FillDisplayObjectDictionary has encountered duplicate "
                        "target name A.  Expect bad Movie behavior."),
              2);
    EXPECT_EQ(k.display_object_dictionary.size(), 1u);
}

TEST(KeyFrame, CapturesSubtreesAndNamedTargets)
{
    Tree tree;
    tree.a->alpha = 0.25f;
    // The capture takes the objects below the root but not the root itself, parent before child.
    const KeyFrame all(&tree.root, 2.0f);
    ASSERT_EQ(all.GetTargetNames(), (std::vector<KString>{"a", "b"}));
    EXPECT_FLOAT_EQ(all.frames[0].alpha, 0.25f);
    EXPECT_EQ(all.frames[0].property_mask, Frame::kAllProperties);
    // "B" finds the object "b", and the frame takes the object's own spelling. A name without an
    // object is dropped, and a negative time is kept as given.
    const KeyFrame named(&tree.root, TargetNameSet{"B", "nothing"}, -0.3f);
    EXPECT_EQ(named.GetTargetNames(), (std::vector<KString>{"b"}));
    EXPECT_FLOAT_EQ(named.time, -0.3f);
}

TEST(KeyFrame, WritesWhatItReadsBack)
{
    for (int form : {Opal::DOMDOC_XML, Opal::DOMDOC_XJSN, Opal::DOMDOC_UBJ}) {
        SCOPED_TRACE(form);
        KeyFrame k = ReadKeyFrame(
            "<KeyFrame time='2'><Frame target='a' x='3' alpha='128' ease_func='sine' ease_type='ease_in'/>"
            "<Directive>stop &amp; go</Directive><Script>s</Script><Sound name='ping'/></KeyFrame>");
        std::unique_ptr<Opal::DOMWriter> w(Opal::CreateDOMWriter(form));
        k.WriteDOM(w.get(), "name");
        // Flushed before the buffer is read, so that no output still pending is missed.
        w->Flush();
        auto doc = std::unique_ptr<Opal::DOMDoc>(Opal::DOMDoc::FromBufferByType(w->GetBuffer(), form));
        ASSERT_TRUE(doc);
        KeyFrame back;
        // Reading back without a library still restores the sound's name; only the id depends on a
        // lookup.
        back.ParseDOM(FirstElement(*doc), nullptr);
        EXPECT_FLOAT_EQ(back.time, 2.0f);
        ASSERT_EQ(back.frames.size(), 1u);
        // Values equal to their defaults are not written, so their bits are lost.
        EXPECT_EQ(back.frames[0].property_mask & Bits({kFrameX, kFrameAlpha, kFrameRotation}),
                  Bits({kFrameX, kFrameAlpha}));
        EXPECT_FLOAT_EQ(back.frames[0].x, 3.0f);
        EXPECT_EQ(back.frames[0].ease_func, OpalTweener::SINE);
        EXPECT_EQ(back.frames[0].ease_type, OpalTweener::EASE_IN);
        EXPECT_EQ(back.directive, "stop & go");
        EXPECT_EQ(back.script, "s");
        EXPECT_EQ(back.sound_name, "ping");
    }
}
