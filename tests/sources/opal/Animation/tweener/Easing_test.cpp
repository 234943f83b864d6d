/*
 * Checks two implementations of the same easing curves, the exact set behind EasingFuncWrapper and
 * the Tween set, against one table of reference fractions. Each table row is scaled to a common
 * begin, end and duration, so both sets are sampled at the same five times. The remaining tests
 * cover what the table cannot show: tiny spans and durations, times outside the duration, the step
 * family, the reading and writing of names, and numbers outside the tables.
 */
#include "sources/opal/Animation/tweener/Easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sources/opal/Animation/tweener/EasingFuncWrapper.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"

using namespace OpalTweener;

namespace {

// One family and curve with its expected progress. The fractions may leave the range 0 to 1, as
// ELASTIC and BACK overshoot at either end.
struct CurveCase {
    EaseFunc func;
    EaseType type;
    float at[5];  // fraction of the change at 0, 1/4, 1/2, 3/4 and the whole duration
};

// Reference values worked out in double precision from the curves' formulas.
const CurveCase kCurves[] = {
    {SINE, EASE_IN, {0.000000f, 0.076120f, 0.292893f, 0.617317f, 1.000000f}},
    {SINE, EASE_OUT, {0.000000f, 0.382683f, 0.707107f, 0.923880f, 1.000000f}},
    {SINE, EASE_IN_OUT, {0.000000f, 0.146447f, 0.500000f, 0.853553f, 1.000000f}},
    {QUINTIC, EASE_IN, {0.000000f, 0.000977f, 0.031250f, 0.237305f, 1.000000f}},
    {QUINTIC, EASE_OUT, {0.000000f, 0.762695f, 0.968750f, 0.999023f, 1.000000f}},
    {QUINTIC, EASE_IN_OUT, {0.000000f, 0.015625f, 0.500000f, 0.984375f, 1.000000f}},
    {QUARTIC, EASE_IN, {0.000000f, 0.003906f, 0.062500f, 0.316406f, 1.000000f}},
    {QUARTIC, EASE_OUT, {0.000000f, 0.683594f, 0.937500f, 0.996094f, 1.000000f}},
    {QUARTIC, EASE_IN_OUT, {0.000000f, 0.031250f, 0.500000f, 0.968750f, 1.000000f}},
    {QUADRATIC, EASE_IN, {0.000000f, 0.062500f, 0.250000f, 0.562500f, 1.000000f}},
    {QUADRATIC, EASE_OUT, {0.000000f, 0.437500f, 0.750000f, 0.937500f, 1.000000f}},
    {QUADRATIC, EASE_IN_OUT, {0.000000f, 0.125000f, 0.500000f, 0.875000f, 1.000000f}},
    {EXPONENTIAL, EASE_IN, {0.000000f, 0.005524f, 0.031250f, 0.176777f, 1.000000f}},
    {EXPONENTIAL, EASE_OUT, {0.000000f, 0.823223f, 0.968750f, 0.994476f, 1.000000f}},
    {EXPONENTIAL, EASE_IN_OUT, {0.000000f, 0.015625f, 0.500000f, 0.984375f, 1.000000f}},
    {ELASTIC, EASE_IN, {0.000000f, -0.005524f, -0.015625f, 0.088388f, 1.000000f}},
    {ELASTIC, EASE_OUT, {0.000000f, 0.911612f, 1.015625f, 1.005524f, 1.000000f}},
    {ELASTIC, EASE_IN_OUT, {0.000000f, 0.011969f, 0.500000f, 0.988031f, 1.000000f}},
    {CUBIC, EASE_IN, {0.000000f, 0.015625f, 0.125000f, 0.421875f, 1.000000f}},
    {CUBIC, EASE_OUT, {0.000000f, 0.578125f, 0.875000f, 0.984375f, 1.000000f}},
    {CUBIC, EASE_IN_OUT, {0.000000f, 0.062500f, 0.500000f, 0.937500f, 1.000000f}},
    {CIRCULAR, EASE_IN, {0.000000f, 0.031754f, 0.133975f, 0.338562f, 1.000000f}},
    {CIRCULAR, EASE_OUT, {0.000000f, 0.661438f, 0.866025f, 0.968246f, 1.000000f}},
    {CIRCULAR, EASE_IN_OUT, {0.000000f, 0.066987f, 0.500000f, 0.933013f, 1.000000f}},
    {BOUNCE, EASE_IN, {0.000000f, 0.027344f, 0.234375f, 0.527344f, 1.000000f}},
    {BOUNCE, EASE_OUT, {0.000000f, 0.472656f, 0.765625f, 0.972656f, 1.000000f}},
    {BOUNCE, EASE_IN_OUT, {0.000000f, 0.117188f, 0.500000f, 0.882812f, 1.000000f}},
    {BACK, EASE_IN, {0.000000f, -0.064137f, -0.087698f, 0.182590f, 1.000000f}},
    {BACK, EASE_OUT, {0.000000f, 0.817410f, 1.087697f, 1.064137f, 1.000000f}},
    {BACK, EASE_IN_OUT, {0.000000f, -0.099682f, 0.500000f, 1.099682f, 1.000000f}},
};

// A begin other than 0 and a span other than 1 catch a curve that forgets to add the begin or to
// scale by the change.
constexpr float kBegin = 10.0f;
constexpr float kEnd = 30.0f;
constexpr float kDuration = 2.0f;

// Turns a table fraction into a value. QUADRATIC EASE_IN at i = 2 has 0.25, so the result is 10 +
// 20 * 0.25 = 15.
float Expected(const CurveCase& c, int i)
{
    return kBegin + (kEnd - kBegin) * c.at[i];
}

}  // namespace

TEST(Easing, EveryFamilyAndCurveFollowsItsTable)
{
    for (const CurveCase& c : kCurves) {
        const EasingFuncWrapper curve(c.func, c.type);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(EaseFuncName(c.func)) + " " + EaseTypeName(c.type) + " at " + std::to_string(i) +
                         "/4");
            // The sample times are 0, 0.5, 1, 1.5 and 2 seconds. The tolerance of 2e-4 over a span
            // of 20 allows an error of 1e-5 in the fraction, enough for the six decimals of the
            // table.
            EXPECT_NEAR(curve.Ease(kDuration * static_cast<float>(i) / 4.0f, kBegin, kEnd, kDuration), Expected(c, i),
                        2e-4f);
        }
    }
}

TEST(Easing, TweenSetMatchesTheExactSetAndUsesTheFastSineWhereSaid)
{
    for (const CurveCase& c : kCurves) {
        // Only these two families get the wide tolerance. A sine error of 0.001 grows to 0.02 over
        // the span of 20, which 0.03 covers.
        const bool fast = c.func == SINE || c.func == ELASTIC;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(EaseFuncName(c.func)) + " " + EaseTypeName(c.type) + " at " + std::to_string(i) +
                         "/4");
            // The Tween set numbers its curves one lower than EaseType, because it has no entry
            // for EASE_NONE. The family numbers are the same in both.
            const float got =
                Tween::Ease(c.func, c.type - 1, kDuration * static_cast<float>(i) / 4.0f, kBegin, kEnd, kDuration);
            // The fast sine is within about 0.001 of the exact one.
            EXPECT_NEAR(got, Expected(c, i), fast ? 0.03f : 2e-4f);
        }
    }
    // Half way through, the quadratic out curve gives 1 - 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(Tween::Quad::Out(1.0f, 0.0f, 1.0f, 2.0f), 0.75f);
    // An unknown family, or here below an unknown curve, leaves the value at the begin, 3.
    EXPECT_FLOAT_EQ(Tween::Ease(Tween::kFamilyCount, Tween::kIn, 1.0f, 3.0f, 9.0f, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(Tween::Ease(4, 7, 1.0f, 3.0f, 9.0f, 2.0f), 3.0f);
}

TEST(Easing, FastSineWrapsAndStaysNearTheExactSine)
{
    // The sweep covers a little more than three full turns on each side of 0, so both negative
    // angles and wrapping are exercised. The step of 0.37 makes the samples fall at different
    // places in each turn.
    for (float a = -20.0f; a <= 20.0f; a += 0.37f) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(Curves::FastTrig::Sin(a), std::sin(a), 0.0011f);
        EXPECT_NEAR(Curves::FastTrig::Cos(a), std::cos(a), 0.0011f);
    }
}

TEST(Easing, LinearIsTheSameLineForAllFourCurves)
{
    // A quarter of the duration gives 10 + 20 * 0.25 = 15, whichever curve is asked for.
    for (int type = EASE_NONE; type <= EASE_IN_OUT; ++type) {
        SCOPED_TRACE(type);
        EXPECT_FLOAT_EQ(EasingFuncWrapper(LINEAR, type).Ease(0.5f, 10.0f, 30.0f, 2.0f), 15.0f);
    }
    // A wrapper made without arguments is linear: three quarters of the way gives 10 + 20 * 0.75 =
    // 25.
    EXPECT_FLOAT_EQ(EasingFuncWrapper().Ease(1.5f, 10.0f, 30.0f, 2.0f), 25.0f);
}

TEST(Easing, TinySpanOrDurationJumpsToTheEndExceptForThePlainCurveAndStep)
{
    struct Span {
        float begin, end, duration;
    };
    // The first span is too small in value, the second too short in time, and the third has no
    // duration at all. Any one of these is enough to trigger the jump.
    const Span tiny[] = {{5.0f, 5.005f, 2.0f}, {5.0f, 9.0f, 0.005f}, {5.0f, 9.0f, 0.0f}};
    for (int func = LINEAR; func < STEP; ++func)
        for (int type = EASE_IN; type <= EASE_IN_OUT; ++type)
            for (const Span& s : tiny)
                for (float t : {0.0f, 0.001f, 1.0f, 3.0f}) {
                    SCOPED_TRACE(std::string(EaseFuncName(func)) + " " + EaseTypeName(type) + " t " +
                                 std::to_string(t) + " d " + std::to_string(s.duration));
                    // The comparison is exact on purpose: the end itself is returned, even at time
                    // 0 and past the duration, not a value computed close to it.
                    EXPECT_EQ(EasingFuncWrapper(func, type).Ease(t, s.begin, s.end, s.duration), s.end);
                }
    // The plain curve of the other families interpolates without tolerance.
    for (int func = SINE; func < STEP; ++func) {
        SCOPED_TRACE(EaseFuncName(func));
        // Half of the 0.005 span is still added here, giving 1.0025, while EASE_IN on the next
        // line treats the same span as tiny and returns the end.
        EXPECT_FLOAT_EQ(EasingFuncWrapper(func, EASE_NONE).Ease(1.0f, 1.0f, 1.005f, 2.0f), 1.0025f);
        EXPECT_FLOAT_EQ(EasingFuncWrapper(func, EASE_IN).Ease(1.0f, 1.0f, 1.005f, 2.0f), 1.005f);
        // A zero duration gives the end value, never a division by zero.
        EXPECT_EQ(EasingFuncWrapper(func, EASE_NONE).Ease(0.0f, 1.0f, 4.0f, 0.0f), 4.0f);
    }
    // LINEAR is the exception among the plain curves: it applies the tolerance even with
    // EASE_NONE, so half way already reads as the end.
    EXPECT_FLOAT_EQ(EasingFuncWrapper(LINEAR, EASE_NONE).Ease(1.0f, 1.0f, 1.005f, 2.0f), 1.005f);
}

TEST(Easing, StepHoldsTheBeginUntilTheDuration)
{
    for (int type = EASE_NONE; type <= EASE_IN_OUT; ++type) {
        SCOPED_TRACE(type);
        const EasingFuncWrapper step(STEP, type);
        // A span of 0.001 would make the other families jump to the end, but a step still holds
        // its begin.
        EXPECT_EQ(step.Ease(0.0f, 2.0f, 2.001f, 1.0f), 2.0f);
        EXPECT_EQ(step.Ease(0.9999f, 2.0f, 8.0f, 1.0f), 2.0f);
        EXPECT_EQ(step.Ease(1.0f, 2.0f, 8.0f, 1.0f), 8.0f);
        // With a duration of 0 the time 0 has already reached it, so the end is returned at once.
        EXPECT_EQ(step.Ease(0.0f, 2.0f, 8.0f, 0.0f), 8.0f);
    }
}

TEST(Easing, TimesOutsideTheDurationGiveNumbers)
{
    // Only finiteness is required, not a particular value. At 2.5 of 2 seconds the fraction is
    // 1.25, where a circular curve's 1 - 1.25 * 1.25 is negative and its plain square root would
    // be NaN.
    for (int func = LINEAR; func <= STEP; ++func)
        for (int type = EASE_NONE; type <= EASE_IN_OUT; ++type)
            for (float t : {-1.0f, 2.5f, 4.0f}) {
                SCOPED_TRACE(std::string(EaseFuncName(func)) + " " + EaseTypeName(type) + " " + std::to_string(t));
                EXPECT_TRUE(std::isfinite(EasingFuncWrapper(func, type).Ease(t, 0.0f, 1.0f, 2.0f)));
            }
}

TEST(Easing, NamesReadInAnyCaseAndUnknownsReadAsZero)
{
    // Both LINEAR and NONE name the linear family. The name must match as a whole: a trailing
    // blank makes "SINE " unknown, and unknown text reads as LINEAR.
    const struct {
        const char* text;
        int func;
    } funcs[] = {{"sine", SINE},     {"Sine", SINE}, {"NONE", LINEAR},   {"linear", LINEAR}, {"QUADRATIC", QUADRATIC},
                 {"bounce", BOUNCE}, {"Step", STEP}, {"wobble", LINEAR}, {"", LINEAR},       {"SINE ", LINEAR}};
    for (const auto& c : funcs) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseEaseFunc(c.text), c.func);
    }
    // The prefix is part of the name, so "out" alone is unknown and falls back to EASE_NONE.
    const struct {
        const char* text;
        int type;
    } types[] = {{"ease_out", EASE_OUT},
                 {"EASE_IN", EASE_IN},
                 {"Ease_In_Out", EASE_IN_OUT},
                 {"EASE_NONE", EASE_NONE},
                 {"out", EASE_NONE}};
    for (const auto& c : types) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseEaseType(c.text), c.type);
    }
    // Each family's written name must read back as the same number, or saved documents would
    // change their curve.
    for (int func = LINEAR; func <= STEP; ++func)
        EXPECT_EQ(ParseEaseFunc(EaseFuncName(func)), func);
    EXPECT_STREQ(EaseFuncName(LINEAR), "LINEAR");
    // Numbers on either side of the table get the name NONE, which the parser reads as LINEAR.
    EXPECT_STREQ(EaseFuncName(12), "NONE");
    EXPECT_STREQ(EaseFuncName(-1), "NONE");
    EXPECT_STREQ(EaseTypeName(EASE_IN_OUT), "EASE_IN_OUT");
    EXPECT_STREQ(EaseTypeName(4), "EASE_NONE");
}

TEST(Easing, WrapperOfANumberOutsideTheTablesBindsNothing)
{
    EXPECT_FALSE(EasingFuncWrapper(12, EASE_IN).IsSet());
    EXPECT_FALSE(EasingFuncWrapper(QUADRATIC, 4).IsSet());
    // An unbound wrapper returns 0, neither the begin 5 nor the end 9. This differs from
    // Tween::Ease, which returns the begin for an unknown family.
    EXPECT_EQ(EasingFuncWrapper(-3, EASE_IN).Ease(1.0f, 5.0f, 9.0f, 2.0f), 0.0f);
    EXPECT_TRUE(EasingFuncWrapper().IsSet());
    // A caller of GetEasing has to test for null before using the result.
    EXPECT_EQ(GetEasing(12), nullptr);
    EXPECT_FLOAT_EQ(GetEasing(QUADRATIC)->EaseOut(0.5f, 0.0f, 1.0f, 1.0f), 0.75f);
}
