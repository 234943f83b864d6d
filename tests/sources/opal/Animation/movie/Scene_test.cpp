/*
 * Exercises a scene as a run of key frames: reading it from XML, finding the key frame at or after
 * a time, and deriving reversed and blended-in scenes. Parsed scenes come from ReadScene, while
 * SceneAt builds scenes that have only times and directives. Times reduces a scene to plain
 * numbers, so a derived scene can be compared in one line.
 */
#include "sources/opal/Animation/movie/Scene.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/movie/MovieTestSupport.h"

using namespace OpalAnimation;
using namespace movie_test;

namespace {

Scene ReadScene(const std::string& xml, DisplayObject* clip)
{
    Scene scene;
    auto doc = ParseDoc(xml);
    EXPECT_TRUE(doc);
    if (doc)
        scene.ParseDOM(FirstElement(*doc), nullptr, clip);
    return scene;
}

// Each directive is "d" plus ten times the time cut to an integer, so 1 gives "d10". The last is
// then replaced by lastDirective, so times must not be empty: back() on an empty vector is
// undefined.
Scene SceneAt(std::initializer_list<float> times, const char* lastDirective = "")
{
    Scene scene;
    scene.name = "s";
    for (float t : times) {
        scene.key_frames.emplace_back(t);
        scene.key_frames.back().directive = "d" + std::to_string(static_cast<int>(t * 10));
    }
    scene.key_frames.back().directive = lastDirective;
    return scene;
}

std::vector<float> Times(const Scene& scene)
{
    std::vector<float> times;
    for (const KeyFrame& k : scene.key_frames)
        times.push_back(k.time);
    return times;
}

}  // namespace

TEST(Scene, KeyFramesStartFromTheirPredecessorWithClearedMasks)
{
    PrepareMovieTests();
    DisplayObject clip;
    auto* a = new DisplayObject;
    a->name = "a";
    a->alpha = 0.8f;
    auto* other = new DisplayObject;
    other->name = "other";
    clip.AddChild(a, true);
    clip.AddChild(other, true);
    Scene scene = ReadScene(
        "<Scene name='Run'><KeyFrame0/><Ignored/><KeyFrame time='1'><Frame target='a' alpha='0'/></KeyFrame>"
        "<KeyFrame/></Scene>",
        &clip);
    EXPECT_EQ(scene.name, "Run");
    ASSERT_EQ(scene.key_frames.size(), 3u);
    EXPECT_EQ(Times(scene), (std::vector<float>{0.0f, 1.0f, 1.0f}));  // no "time": the one before
    const KeyFrame& second = scene.key_frames[1];
    // The element names only a, yet there are two frames: the key frame starts as a copy of the
    // first one, which covers both children.
    ASSERT_EQ(second.frames.size(), 2u);
    EXPECT_EQ(second.frames[0].property_mask, 1u << kFrameAlpha);
    EXPECT_EQ(second.frames[1].property_mask, 0u);
    EXPECT_FLOAT_EQ(second.frames[1].alpha, 1.0f);
    EXPECT_EQ(scene.target_names.size(), 2u);

    KeyFrame from;
    KeyFrame to;
    ASSERT_TRUE(scene.GetKeyFrameAt(from, 0.5f));
    ASSERT_TRUE(scene.GetNextKeyFrame(to, 0.5f));
    from.Apply(&clip);
    from.Interpolate(&clip, to, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(a->alpha, 0.4f);
}

TEST(Scene, LookupsByTime)
{
    const Scene scene = SceneAt({0.0f, 1.0f});
    KeyFrame k;
    struct Case {
        float t;
        bool at;
        float atTime;
        bool next;
        float nextTime;
    };
    // The lookups allow a small tolerance: 0.995 already counts as the key frame at 1, while 0.98
    // still belongs to the one at 0. At exactly 1 there is no next key frame left.
    const Case cases[] = {
        {0.995f, true, 1.0f, true, 1.0f}, {0.98f, true, 0.0f, true, 1.0f}, {-0.005f, true, 0.0f, true, 0.0f},
        {-0.5f, false, 0.0f, true, 0.0f}, {1.0f, true, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        k.time = 99.0f;
        EXPECT_EQ(scene.GetKeyFrameAt(k, c.t), c.at);
        if (c.at) {
            EXPECT_FLOAT_EQ(k.time, c.atTime);
        }
        k.time = 99.0f;
        EXPECT_EQ(scene.GetNextKeyFrame(k, c.t), c.next);
        if (c.next) {
            EXPECT_FLOAT_EQ(k.time, c.nextTime);
        } else {
            EXPECT_FLOAT_EQ(k.time, 99.0f);
        }
    }
    EXPECT_FALSE(Scene().GetKeyFrameAt(k, 0.0f));
}

TEST(Scene, LoopsOnlyOnAnExactLastDirective)
{
    EXPECT_TRUE(SceneAt({0.0f, 1.0f}, "!LOOP").IsLoop());
    EXPECT_FALSE(SceneAt({0.0f, 1.0f}, "!loop ").IsLoop());
    EXPECT_FALSE(Scene().IsLoop());
}

TEST(Scene, ReversedDropsNegativeTimesAndKeepsTheLastDirective)
{
    Scene scene = SceneAt({-0.5f, 0.0f, 1.0f, 3.0f}, "pingpong");
    Scene reversed;
    // A time t becomes 3 - t + 2, so 3, 1 and 0 turn into 2, 4 and 5. The closing directive stays
    // at the end instead of moving to the front with its key frame.
    scene.MakeReversed(reversed, 2.0f);
    EXPECT_EQ(Times(reversed), (std::vector<float>{2.0f, 4.0f, 5.0f}));
    EXPECT_EQ(reversed.key_frames.front().directive, "");
    EXPECT_EQ(reversed.key_frames[1].directive, "d10");
    EXPECT_EQ(reversed.key_frames.back().directive, "pingpong");
    // Into itself.
    scene.MakeReversed(scene, 0.0f);
    EXPECT_EQ(Times(scene), (std::vector<float>{0.0f, 2.0f, 3.0f}));
}

TEST(Scene, BlendInCapturesTheLiveTargetsOnlyForARealBlend)
{
    PrepareMovieTests();
    DisplayObject clip;
    auto* a = new DisplayObject;
    a->name = "a";
    a->x = 5.0f;
    clip.AddChild(a, true);
    Scene scene = SceneAt({0.0f, 1.0f});
    scene.target_names = {"a", "gone"};
    Scene out;
    // A blend of 0.005 is too short to count, so no key frame is put in front.
    scene.MakeBlendIn(out, &clip, 0.005f);
    EXPECT_EQ(Times(out), (std::vector<float>{0.0f, 1.0f}));
    scene.MakeBlendIn(out, &clip, 0.3f);
    EXPECT_EQ(Times(out), (std::vector<float>{-0.3f, 0.0f, 1.0f}));
    // "gone" matches no child and is skipped, which leaves one frame with the live x of a.
    ASSERT_EQ(out.key_frames[0].frames.size(), 1u);
    EXPECT_FLOAT_EQ(out.key_frames[0].frames[0].x, 5.0f);
    // A negative time counts as no blend, and the three key frames left in out are replaced.
    scene.MakeBlendIn(out, &clip, -1.0f);
    EXPECT_EQ(out.key_frames.size(), 2u);
    // A scene that does not start at 0 is blended in even with no blend time.
    SceneAt({0.5f, 1.0f}).MakeBlendIn(out, &clip, 0.0f);
    EXPECT_EQ(Times(out), (std::vector<float>{0.0f, 0.5f, 1.0f}));
}
