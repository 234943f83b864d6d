/*
 * Runs tweens by hand-fed time steps and compares the exact order of listener notices and callback
 * phases. A tween is announced with phase 0, reports phase 1 on its updates and phase 2 at its
 * end, with the listener told just before the callback each time. The Recorder writes both
 * channels into one log, so their relative order can be checked.
 */
#include "sources/opal/Animation/tweener/ValueTweener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/opal/Animation/tweener/TweenEasing.h"

namespace {

// Writes every callback phase and listener notice in order.
struct Recorder : ValueTweenerListener {
    std::vector<std::string> log;
    // The returned function keeps a pointer to this recorder, so the recorder must outlive the
    // tweens that use it.
    ValueTween::Callback Callback(const std::string& name)
    {
        return [this, name](int phase, float value) {
            log.push_back(name + " " + std::to_string(phase) + " " + std::to_string(value));
        };
    }
    void OnTweenStart(float*) override { log.push_back("start"); }
    void OnTweenStep(float*) override { log.push_back("step"); }
    void OnTweenEnd(float*) override { log.push_back("end"); }
};

// Formats a number just as the log does, so whole strings can be compared.
std::string V(float v)
{
    return std::to_string(v);
}

}  // namespace

TEST(ValueTweener, ZeroDurationAnnouncesAndFinishesInTheFirstUpdate)
{
    Recorder r;
    ValueTweener tw;
    tw.AddListener(&r);
    float x = 2.0f;
    tw.TweenTo(&x, 7.0f, 0.0f, 4, Tween::kOut, 0.0f, r.Callback("x"));
    EXPECT_TRUE(tw.Update(0.0f));
    EXPECT_EQ(x, 7.0f);
    // The step still reports 2, since it is sent before the new value is written; only the end
    // reports 7.
    EXPECT_EQ(r.log, (std::vector<std::string>{"start", "x 0 " + V(2), "step", "x 1 " + V(2), "end", "x 2 " + V(7)}));
    EXPECT_EQ(tw.GetCount(), 0);
    EXPECT_FALSE(tw.Update(0.1f));
}

TEST(ValueTweener, StepsReportThePreviousUpdatesValue)
{
    Recorder r;
    ValueTweener tw;
    tw.TweenValue(0.0f, 10.0f, 1.0f, 0, Tween::kIn, 0.0f, r.Callback("v"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(tw.Update(0.25f));
    // Four updates give four steps, each with the value left by the one before. The last update
    // reports 7.5 and then the end value 10.
    EXPECT_EQ(r.log, (std::vector<std::string>{"v 0 " + V(0), "v 1 " + V(0), "v 1 " + V(2.5f), "v 1 " + V(5),
                                               "v 1 " + V(7.5f), "v 2 " + V(10)}));
}

TEST(ValueTweener, DelayEndsThenTheStartIsAnnouncedAndTheMovementStartsFromTheTarget)
{
    Recorder r;
    ValueTweener tw;
    float x = 0.0f;
    tw.TweenTo(&x, 10.0f, 1.0f, 0, Tween::kIn, 0.5f, r.Callback("x"));
    EXPECT_FALSE(tw.Update(0.2f));
    EXPECT_FALSE(tw.Update(0.2f));
    x = 4.0f;                       // someone else moves the variable during the delay
    EXPECT_FALSE(tw.Update(0.2f));  // 0.6 > 0.5: active from now on, the extra 0.1 s dropped
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(tw.Update(0.5f));  // announced; the movement counts from 0
    EXPECT_EQ(r.log, (std::vector<std::string>{"x 0 " + V(4), "x 1 " + V(4)}));
    // The movement starts from the 4 found at the announcement: 4 + (10 - 4) * 0.5 = 7.
    EXPECT_FLOAT_EQ(x, 7.0f);
}

TEST(ValueTweener, RemoveTakesTheFirstTweenOfATargetSilently)
{
    Recorder r;
    ValueTweener tw;
    tw.AddListener(&r);
    float x = 0.0f, y = 0.0f;
    tw.TweenTo(&x, 10.0f, 1.0f, 0, Tween::kIn, 0.0f, r.Callback("first"));
    tw.TweenTo(&x, 20.0f, 1.0f, 0, Tween::kIn, 0.0f, r.Callback("second"));
    tw.TweenTo(&y, 20.0f, 1.0f, 0, Tween::kIn, 0.0f);
    tw.RemoveTween(&x);
    EXPECT_TRUE(tw.IsTweening(&x));
    EXPECT_TRUE(tw.Update(0.5f));
    EXPECT_FLOAT_EQ(x, 10.0f);  // the second tween's half way
    // Entry 0 is the listener's start. No line from the first tween precedes this one, so its
    // removal made no notice.
    EXPECT_EQ(r.log[1], "second 0 " + V(0));
    tw.Clear();
    EXPECT_FALSE(tw.IsTweening(&y));
    EXPECT_FALSE(tw.Update(1.0f));
}

TEST(ValueTweener, CopyIsEmpty)
{
    ValueTweener tw;
    float x = 0.0f;
    tw.TweenTo(&x, 1.0f, 1.0f, 0, Tween::kIn, 0.0f);
    // Neither copying nor assigning carries tweens over, and the source keeps its own.
    const ValueTweener copy(tw);
    EXPECT_EQ(copy.GetCount(), 0);
    ValueTweener assigned;
    assigned = tw;
    EXPECT_EQ(assigned.GetCount(), 0);
    EXPECT_EQ(tw.GetCount(), 1);
}

TEST(ValueTweener, CallbacksMayClearAddAndRemoveListenersDuringAnUpdate)
{
    Recorder r;
    ValueTweener tw;
    tw.AddListener(&r);
    float x = 0.0f;
    int ends = 0;
    // This callback changes both the listeners and the tween list while the update is walking
    // them.
    tw.TweenTo(&x, 1.0f, 0.5f, 0, Tween::kIn, 0.0f, [&](int phase, float) {
        if (phase == kTweenStep) {
            tw.RemoveListener(&r);
            tw.TweenTo(&x, 5.0f, 0.0f, 0, Tween::kIn, 0.0f, [&](int p, float) { ends += p == kTweenEnd; });
        }
    });
    float y = 0.0f;
    // Clears everything at its first call, so the zero-length tween added above is dropped before
    // it can reach its end.
    tw.TweenTo(&y, 1.0f, 1.0f, 0, Tween::kIn, 0.0f, [&](int, float) { tw.Clear(); });
    tw.Update(0.25f);
    EXPECT_EQ(tw.GetCount(), 0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"start", "step"}));  // removed before the second tween
}
