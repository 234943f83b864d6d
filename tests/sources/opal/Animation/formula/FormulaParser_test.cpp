/*
 * Checks the formula parser in its two steps: Compile turns a text into a CompiledFormula, and
 * Evaluate runs that against variables and functions given as tables or as resolver callbacks.
 * Most cases are rows of parameter tables, one for values and one for errors, and the error rows
 * also say which of the two steps has to throw. Variables are rebuilt for each case, because an
 * assignment in a formula writes into the table it was given. The last tests cover an empty
 * formula, message texts, the resolvers, and the limits on token count and nesting depth.
 */
#include "sources/opal/Animation/formula/ScriptBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Compiles and evaluates with a script box's tables; the error escapes.
float RunFormula(const std::string& text, FormulaParser::VariableTable& variables)
{
    static ScriptBox box;  // only its built-in functions are used
    // Compiling needs no tables: names are looked up only during evaluation. A second parser
    // evaluates, so the result cannot depend on anything left in the one that compiled.
    FormulaParser compiler(text);
    const CompiledFormula compiled = compiler.Compile();
    FormulaParser evaluator(text);
    evaluator.SetVariableTable(&variables);
    evaluator.SetFunctionTable(&box.GetFunctions());
    return evaluator.Evaluate(compiled);
}

FormulaParser::VariableTable Variables()
{
    // The values serve the cases: x is negative to show what a leading sign does, c is 1 because a
    // condition must be 1 to count as true, and b lies 0.005 from a, close enough to compare as
    // equal.
    FormulaParser::VariableTable v;
    v["x"].value = -3.0f;
    v["y"].value = 10.0f;
    v["c"].value = 1.0f;
    v["a"].value = 1.0f;
    v["b"].value = 1.005f;
    return v;
}

struct ValueCase {
    const char* text;
    float expected;
};

class Values : public ::testing::TestWithParam<ValueCase> {};

// The table is a named local because RunFormula takes it by non-const reference and the formula
// may assign to it.
TEST_P(Values, Evaluate)
{
    auto variables = Variables();
    EXPECT_FLOAT_EQ(RunFormula(GetParam().text, variables), GetParam().expected) << GetParam().text;
}

// Several results differ from C. Power groups from the left, so 2^3^2 is 8^2 = 64, and it binds
// before a sign, so -2^2 is -4. A leading plus gives the absolute value: +x is 3 for x = -3. A
// condition of 2 is not true, so 2 ? 5 : 7 gives 7. The ternary binds tighter than a comparison on
// its left: 1 > 0 ? 5 : 7 is 1 > 7, thus 0. Of two numbers in a row the last one counts, and a
// line feed ends the formula.
INSTANTIATE_TEST_SUITE_P(
    Formulas, Values,
    ::testing::Values(ValueCase{"2^3^2", 64.0f}, ValueCase{"-2^2", -4.0f}, ValueCase{"-3*2", -6.0f},
                      ValueCase{"1 + 2 * 3", 7.0f}, ValueCase{"(1 + 2) * 3", 9.0f}, ValueCase{"10 - 4 - 3", 3.0f},
                      ValueCase{"+x", 3.0f}, ValueCase{"-x", 3.0f}, ValueCase{"5 == 5.005", 1.0f},
                      ValueCase{"5 == 5.02", 0.0f}, ValueCase{"5 != 5.005", 0.0f}, ValueCase{"a != b", 0.0f},
                      ValueCase{"2 < 3 && 0", 0.0f}, ValueCase{"0 || 0.5", 1.0f}, ValueCase{"2 ? 5 : 7", 7.0f},
                      ValueCase{"(1 > 0) ? 5 : 7", 5.0f}, ValueCase{"1 > 0 ? 5 : 7", 0.0f},
                      ValueCase{"c ? (x + 1) : y", -2.0f}, ValueCase{"c ? 1 : y + 2", 1.0f},
                      ValueCase{"0 ? 1 : y + 2", 12.0f}, ValueCase{"pow(2, 0 - 1)", 0.5f},
                      ValueCase{"pow(-2, 3)", -8.0f}, ValueCase{"1 2", 2.0f}, ValueCase{"x++", -2.0f},
                      ValueCase{"x--", -4.0f}, ValueCase{"!5", 0.0f}, ValueCase{"!0.005", 1.0f},
                      ValueCase{"abs(x) + sqrt(16)", 7.0f}, ValueCase{"fmod(-7, 2)", -1.0f},
                      ValueCase{"ceil(1.2) + floor(1.8)", 3.0f}, ValueCase{"log(1000) + ln(1)", 3.0f},
                      ValueCase{"deg2rad(180)", 3.14159265f}, ValueCase{"sin(0) + cos(0)", 1.0f},
                      ValueCase{"x = 1\ny = 2", 1.0f}, ValueCase{"y/4", 2.5f}, ValueCase{"7 % 3", 1.0f}));

// An assignment both returns the new value and stores it. A name missing from the table starts at
// 0, so q += 2 creates q with 2.
TEST(FormulaParser, AssignmentsStoreInTheTable)
{
    const struct {
        const char* text;
        const char* name;
        float result;
    } cases[] = {
        {"x = 5", "x", 5.0f},   {"q += 2", "q", 2.0f}, {"y -= 4", "y", 6.0f},
        {"y *= 2", "y", 20.0f}, {"y /= 4", "y", 2.5f}, {"y %= 3", "y", 1.0f},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, since the y rows all start from 10: y -= 4 must give 6
        // whatever ran before.
        auto variables = Variables();
        EXPECT_FLOAT_EQ(RunFormula(c.text, variables), c.result) << c.text;
        EXPECT_FLOAT_EQ(variables[c.name].value, c.result) << c.text;
    }
    auto variables = Variables();
    RunFormula("x++", variables);
    EXPECT_FLOAT_EQ(variables["x"].value, -3.0f);  // ++ never changes a variable
    // Compound division by zero stores infinity, while the plain 7 / 0 in the error table throws
    // DivideByZero.
    RunFormula("y /= 0", variables);
    EXPECT_TRUE(std::isinf(variables["y"].value));
}

// The % operator returns NaN for a zero divisor and does not throw, unlike the function fmod,
// which reports DivideByZero.
TEST(FormulaParser, RemainderByZeroIsNaN)
{
    auto variables = Variables();
    EXPECT_TRUE(std::isnan(RunFormula("7 % 0", variables)));
}

struct ErrorCase {
    const char* text;
    int32_t code;
    const char* token;
    // For a misplaced operator or parenthesis this counts the characters read up to and including
    // it: in "pow(2, -1)" the minus is the eighth, so 8. For an undefined token it is the index of
    // the character that could not be read. Errors found during evaluation have -1.
    int32_t position;
    bool atCompile;
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, Thrown)
{
    const ErrorCase& c = GetParam();
    auto variables = Variables();
    FormulaParser compiler(c.text);
    CompiledFormula compiled;
    try {
        compiled = compiler.Compile();
        // Reached only when Compile did not throw, so a row that expects a compile error fails
        // here instead of going on to evaluation.
        ASSERT_FALSE(c.atCompile) << c.text << " compiled";
        FormulaParser evaluator;
        static ScriptBox box;
        evaluator.SetVariableTable(&variables);
        evaluator.SetFunctionTable(&box.GetFunctions());
        evaluator.Evaluate(compiled);
        FAIL() << c.text << " evaluated";
    } catch (const ParserError& e) {
        EXPECT_EQ(e.code, c.code) << c.text;
        EXPECT_EQ(e.token, c.token) << c.text;
        EXPECT_EQ(e.position, c.position) << c.text;
        // The evaluator above is built without a text, so the formula's text is expected only in
        // errors thrown by the compiling parser.
        if (c.atCompile) {
            EXPECT_EQ(e.expression, c.text);
        }
    }
}

// A sign directly after a comma is refused, which is why the value table writes pow(2, 0 - 1). A
// surplus closing parenthesis fails in Compile, but a missing one only in Evaluate. Divisors very
// close to zero count as zero. The middle part of a ternary needs parentheses around a sum: c ? x
// + 1 : y fails where c ? (x + 1) : y works. Function names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(Formulas, Errors,
                         ::testing::Values(ErrorCase{"pow(2, -1)", ParserError::UnexpectedOperator, "-", 8, true},
                                           ErrorCase{"1 * / 2", ParserError::UnexpectedOperator, "/", 5, true},
                                           ErrorCase{"x = y = 1", ParserError::UnexpectedOperator, "=", 7, true},
                                           ErrorCase{", 1", ParserError::UnexpectedOperator, ",", 1, true},
                                           ErrorCase{"1, 2", ParserError::UnexpectedOperator, ",", 2, true},
                                           ErrorCase{"(x = 5)", ParserError::MissingParenthesis, ")", 7, true},
                                           ErrorCase{"1 + 2)", ParserError::MissingParenthesis, ")", 6, true},
                                           ErrorCase{"(1 +)", ParserError::MissingParenthesis, ")", 5, true},
                                           ErrorCase{"\t", ParserError::UndefinedToken, "", 0, true},
                                           ErrorCase{"x +\t1", ParserError::UndefinedToken, "", 3, true},
                                           ErrorCase{"a # b", ParserError::UndefinedToken, "", 2, true},
                                           ErrorCase{"(1 + 2", ParserError::UnexpectedParenthesis, "(", -1, false},
                                           ErrorCase{"1 +", ParserError::UnexpectedEnd, "", -1, false},
                                           ErrorCase{"= 5", ParserError::UnexpectedEnd, "", -1, false},
                                           ErrorCase{"5 = 3", ParserError::UnexpectedVariable, "5", -1, false},
                                           ErrorCase{"7 / 0", ParserError::DivideByZero, "/", -1, false},
                                           ErrorCase{"7 / 0.00000001", ParserError::DivideByZero, "/", -1, false},
                                           ErrorCase{"c ? x + 1 : y", ParserError::MissingTernaryDelim, "?", -1, false},
                                           ErrorCase{"nothere + 1", ParserError::InvalidName, "nothere", -1, false},
                                           ErrorCase{"Sin(1)", ParserError::InvalidName, "Sin", -1, false},
                                           ErrorCase{"sin(1, 2)", ParserError::InvalidParameterCount, "sin", -1, false},
                                           ErrorCase{"rand_sign(1)", ParserError::InvalidParameterCount, "rand_sign",
                                                     -1, false},
                                           ErrorCase{"fmod(1, 0)", ParserError::DivideByZero, "", -1, false}));

// A default CompiledFormula holds no tokens, and Evaluate must throw for it; FAIL catches the case
// where it returns a number instead.
TEST(FormulaParser, EvaluatingNothingIsAnEmptyExpression)
{
    FormulaParser parser;
    try {
        parser.Evaluate(CompiledFormula());
        FAIL();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.code, ParserError::EmptyExpression);
        EXPECT_EQ(e.message, "Expression is empty.");
    }
}

TEST(FormulaParser, MessagesFillTokenAndPosition)
{
    // The codes are plain numbers here. A position that is not given prints as -1, and a code
    // without a text gives an empty message.
    EXPECT_EQ(ParserError(0, "+", "", 4).message, "Unexpected operator \"+\" found at position 4");
    EXPECT_EQ(ParserError(2).message, "Unexpected end of formula at position -1");
    EXPECT_EQ(ParserError(99).message, "");
}

TEST(FormulaParser, ResolversAnswerWhatTheTablesDoNotKnow)
{
    // The resolvers capture nothing, so any state reaches them through the context pointer, here
    // the address of known, which has to stay valid during evaluation. Returning false means the
    // name is unknown and leads to the error checked below.
    auto variableResolver = [](void* ctx, const char* name, float* out) {
        if (std::string(name) != "known")
            return false;
        *out = *static_cast<float*>(ctx);
        return true;
    };
    auto functionResolver = [](void*, const char* name, const std::vector<float>& args, float* out) {
        if (std::string(name) != "sum3" || args.size() != 3)
            return false;
        *out = args[0] * 100 + args[1] * 10 + args[2];  // shows the argument order
        return true;
    };
    float known = 4.0f;
    FormulaParser compiler("sum3(1, 2, known) + rand_ish()");
    const CompiledFormula compiled = compiler.Compile();
    FormulaParser evaluator;
    evaluator.SetVariableResolver(variableResolver, &known);
    evaluator.SetFunctionResolver(functionResolver, nullptr);
    try {
        evaluator.Evaluate(compiled);
        FAIL();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.token, "rand_ish");  // unknown to both
    }
    // The same evaluator is used again after its exception, so a failed evaluation must leave
    // nothing behind that spoils the next: 1 * 100 + 2 * 10 + 4 = 124.
    FormulaParser ok("sum3(1, 2, known)");
    EXPECT_FLOAT_EQ(evaluator.Evaluate(ok.Compile()), 124.0f);
}

TEST(FormulaParser, LongOrDeepFormulasFailCleanly)
{
    // Each "+1" adds two tokens, so this text has twice kMaxTokens plus one and must already fail
    // in Compile.
    std::string longSum = "1";
    for (int i = 0; i < FormulaParser::kMaxTokens; ++i)
        longSum += "+1";
    FormulaParser tooLong(longSum);
    EXPECT_THROW(tooLong.Compile(), ParserError);

    // Within the token limit but deeper than evaluation allows.
    std::string deep = "1";
    for (int i = 0; i < FormulaParser::kMaxDepth + 10; ++i)
        deep += "+1";
    FormulaParser compiler(deep);
    const CompiledFormula compiled = compiler.Compile();
    FormulaParser evaluator;
    try {
        evaluator.Evaluate(compiled);
        FAIL();
    } catch (const ParserError& e) {
        EXPECT_EQ(e.code, ParserError::GeneralError);
    }

    // The parentheses alone pass the token limit. Without that limit the text would compile, since
    // a missing closing parenthesis is found only in evaluation.
    std::string nested(FormulaParser::kMaxTokens + 1, '(');
    nested += "1";
    FormulaParser unclosed(nested);
    EXPECT_THROW(unclosed.Compile(), ParserError);
}

}  // namespace
