/*
 * Checks ScriptBox, which evaluates formula texts with its own variables and built-in functions
 * and answers a failure with 0 and a log line where the parser would throw. The tests follow a
 * text through that path: what is logged and how often, how TryEvaluate separates failure from a
 * true zero, and how variables bound to a float are read before and written after an evaluation.
 * Compiled formulas are cached for the whole process, not for each box, so a text used in one test
 * can affect another.
 */
#include "sources/opal/Animation/formula/ScriptBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log/LogCapture.h"

namespace {

using testsupport::LogCapture;

const char* const kLogPrefix = "ScriptBox: ERROR : Expression: '";

// Nothing to evaluate is not an error here: the result is 0 without a log line, although the
// parser itself throws for an empty formula.
TEST(ScriptBox, EmptyTextGivesZeroSilently)
{
    LogCapture log;
    ScriptBox box;
    EXPECT_EQ(box.Evaluate(""), 0.0f);
    EXPECT_EQ(box.EvaluateCompiled(CompiledFormula()), 0.0f);
    EXPECT_EQ(log.count("ScriptBox"), 0);
}

TEST(ScriptBox, SyntaxErrorIsLoggedOnceThenSilent)
{
    LogCapture log;
    ScriptBox box;
    // The tail makes the text unique. A syntax error is logged only the first time a text is seen,
    // so sharing a text with another test would make the count depend on their order. Reading
    // stops at the parenthesis, before the tail.
    const std::string text = "1 + 2) /* only here */";
    EXPECT_EQ(box.Evaluate(text), 0.0f);
    EXPECT_EQ(box.Evaluate(text), 0.0f);
    EXPECT_EQ(log.count(std::string(kLogPrefix) + text + "' Message: 'Missing parenthesis' Token: ')'"), 1);
}

// Lines are matched as parts of the log text, spelling included, so some rows leave out the
// Expression part. The tangent of 90 degrees is reported as a division by zero instead of giving a
// huge number.
TEST(ScriptBox, EvaluationErrorsAreLoggedWithTheirToken)
{
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"unknown_name * 2",
         "Expression: '' Message: 'Invalid function, variable or constant name.' Token: 'unknown_name'"},
        {"sin(1, 2)",
         "Expression: '(formula is not available)' Message: 'Invalid Paramater count for function' Token: 'sin'"},
        {"cos(1, 2)", "Expression: '' Message: 'Invalid Paramater count for function' Token: ''"},
        {"tan(deg2rad(90))", "Expression: '' Message: 'Divide by zero' Token: ''"},
        {"rand(1, 2, 3)", "Message: 'Invalid Paramater count for function' Token: 'rand'"},
        {"srand(1, 2)", "Message: 'Invalid Paramater count for function' Token: 'srand'"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        ScriptBox box;
        EXPECT_EQ(box.Evaluate(c.text), 0.0f) << c.text;
        EXPECT_EQ(log.count(c.line), 1) << c.text << "\n" << log.text();
    }
}

// A text the formula reader cannot read gives 0 as a formula whose value is
// 0 does; TryEvaluate tells the two apart, with Evaluate's log line.
TEST(ScriptBox, TryEvaluateTellsATextItCannotReadFromAZero)
{
    const struct {
        const char* text;
        bool read;
        float value;
        const char* line;  // none: no line
    } cases[] = {
        {"2*3", true, 6.0f, nullptr},
        {"0", true, 0.0f, nullptr},
        {"5 - 5", true, 0.0f, nullptr},
        {"1e9", false, 0.0f, "Message: 'Invalid function, variable or constant name.' Token: 'e9'"},
        {"0x10", false, 0.0f, "Message: 'Invalid function, variable or constant name.' Token: 'x10'"},
        {"1 + 2)", false, 0.0f, "Message: 'Missing parenthesis' Token: ')'"},
        {"fmod(1, 0)", false, 0.0f, "Message: 'Divide by zero'"},
        {"", false, 0.0f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        ScriptBox box;
        // Starts at -1, so a failed call must write the 0 itself for the check below to pass.
        float value = -1.0f;
        EXPECT_EQ(box.TryEvaluate(c.text, value), c.read);
        EXPECT_EQ(value, c.value);
        // A null line means silence is expected. That holds for the formulas that can be read and
        // also for the empty text, which fails without being logged.
        EXPECT_EQ(log.count("ScriptBox: ERROR"), c.line != nullptr ? 1 : 0) << log.text();
        if (c.line != nullptr) {
            EXPECT_EQ(log.count(c.line), 1) << log.text();
        }
    }
}

// A binding keeps the address of the field, so the field must outlive its use by the box. The box
// writes back only after a successful evaluation; once SetVariable has replaced the binding, x
// belongs to the box alone and x = 7 leaves the field at 2.
TEST(ScriptBox, BoundVariablesFollowTheField)
{
    float field = 5.0f;
    ScriptBox box;
    box.BindVariable("x", &field);
    EXPECT_FLOAT_EQ(box.Evaluate("x = x + 10"), 15.0f);
    EXPECT_FLOAT_EQ(field, 15.0f);
    field = 1.0f;  // changed behind the box's back: read again before evaluating
    EXPECT_FLOAT_EQ(box.Evaluate("x += 1"), 2.0f);
    EXPECT_FLOAT_EQ(field, 2.0f);

    LogCapture log;
    EXPECT_FLOAT_EQ(box.Evaluate("x = x / 0"), 0.0f);  // fails: the field keeps its value
    EXPECT_FLOAT_EQ(field, 2.0f);

    box.SetVariable("x", 100.0f);  // removes the binding
    box.Evaluate("x = 7");
    EXPECT_FLOAT_EQ(field, 2.0f);
    EXPECT_FLOAT_EQ(box.Evaluate("x"), 7.0f);
}

TEST(ScriptBox, VariablesPersistBetweenStatements)
{
    ScriptBox box;
    box.Evaluate("w = 40");
    box.SetVariable("h", 2.0f);
    EXPECT_FLOAT_EQ(box.Evaluate("w / h"), 20.0f);
}

TEST(ScriptBox, RandomFunctions)
{
    ScriptBox box;
    // srand returns the seed it used, cut to a whole number, so 2.9 gives 2. The same seed must
    // repeat the same first draw.
    EXPECT_FLOAT_EQ(box.Evaluate("srand(42)"), 42.0f);
    const float first = box.Evaluate("rand(10)");
    box.Evaluate("srand(42)");
    EXPECT_EQ(box.Evaluate("rand(10)"), first);
    EXPECT_FLOAT_EQ(box.Evaluate("srand(2.9)"), 2.0f);
    EXPECT_FLOAT_EQ(box.Evaluate("rand(3, 3)"), 3.0f);
    for (int i = 0; i < 200; ++i) {
        // The bounds may come in either order, and both ends are allowed results.
        const float r = box.Evaluate("rand(5, 2)");
        EXPECT_GE(r, 2.0f);
        EXPECT_LE(r, 5.0f);
        const float u = box.Evaluate("rand()");
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
        const float s = box.Evaluate("rand_sign()");
        EXPECT_TRUE(s == 1.0f || s == -1.0f);
    }
    box.Evaluate("srand(-1)");  // wraps to 4294967295 instead of being undefined
}

// Each thread has its own box but evaluates the same texts, so they meet in the shared cache. The
// cached formula must not carry a variable's value: the same text has to give 100 in thread 0 and
// 97 in thread 3.
TEST(ScriptBox, ThreadsShareTheCache)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            ScriptBox box;
            box.SetVariable("center", 100.0f);
            box.SetVariable("width_half", static_cast<float>(t));
            for (int i = 0; i < 500; ++i) {
                if (box.Evaluate("x=center-width_half") != 100.0f - t)
                    ++wrong;
                // Only 50 different texts occur, each ten times per thread, which mixes first
                // compilations with reuse.
                if (box.Evaluate(std::to_string(i % 50) + "*2") != (i % 50) * 2.0f)
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Read after the joins, so the count is final.
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
