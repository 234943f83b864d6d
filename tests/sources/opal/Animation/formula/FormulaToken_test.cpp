/*
 * Checks the lowest layer of the formula code: a TokenReader cuts a parser's text into tokens, and
 * a Token turns its text into a number, prints itself and can be marked unary. Each scan case
 * takes tokens one after another from one reader and then compares the position, which is kept in
 * the parser and not in the reader.
 */
#include "sources/opal/Animation/formula/FormulaParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Tok {
    TokenType type;
    std::string text;
};

struct ScanCase {
    const char* name;
    std::string text;
    std::vector<Tok> tokens;  // up to and including the end or empty token
    // Where the parser stands after the last listed token, which need not be the end of the text:
    // "sin(x)" is read only up to the parenthesis, so 4.
    int32_t finalPosition;
};

// GoogleTest finds this overload by the argument's namespace and then shows the case name in its
// output instead of the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, CutsText)
{
    const ScanCase& c = GetParam();
    FormulaParser parser(c.text);
    TokenReader reader(parser);
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        const Token t = reader.NextToken();
        EXPECT_EQ(t.GetType(), c.tokens[i].type) << "token " << i;
        EXPECT_EQ(t.GetText(), c.tokens[i].text) << "token " << i;
    }
    EXPECT_EQ(parser.Position(), c.finalPosition);
}

// The longest operator wins, so a+++b is ++ and then +. A name is a function only when the
// parenthesis follows it directly. An unreadable character gives an empty token and the position
// stays put, so asking again gives the same; the end of the text and a line feed behave likewise
// with the end token. Signs and exponents are not part of a number: 5e3 is 5 and the name e3.
INSTANTIATE_TEST_SUITE_P(
    Texts, Scan,
    ::testing::Values(
        ScanCase{"NotEqual",
                 "x!=1",
                 {{TOKEN_VARIABLE, "x"}, {TOKEN_NOT_EQUAL, "!="}, {TOKEN_NUMBER, "1"}, {TOKEN_END, ""}},
                 4},
        ScanCase{"LongestOperator",
                 "a+++b",
                 {{TOKEN_VARIABLE, "a"}, {TOKEN_INCREMENT, "++"}, {TOKEN_PLUS, "+"}, {TOKEN_VARIABLE, "b"}},
                 5},
        ScanCase{"AssignThenLess", "=<", {{TOKEN_ASSIGN, "="}, {TOKEN_LESS, "<"}, {TOKEN_END, ""}}, 2},
        ScanCase{"DottedNumber", "1.2.3", {{TOKEN_NUMBER, "1.2.3"}, {TOKEN_END, ""}}, 5},
        ScanCase{"Call", "sin(x)", {{TOKEN_FUNCTION, "sin"}, {TOKEN_OPEN, "("}}, 4},
        ScanCase{"BlankBeforeParen", "sin (x)", {{TOKEN_VARIABLE, "sin"}, {TOKEN_OPEN, "("}}, 5},
        ScanCase{"LineFeedEnds",
                 "x=1\ny=2",
                 {{TOKEN_VARIABLE, "x"}, {TOKEN_ASSIGN, "="}, {TOKEN_NUMBER, "1"}, {TOKEN_END, ""}, {TOKEN_END, ""}},
                 3},
        ScanCase{"TabStops", "x\t", {{TOKEN_VARIABLE, "x"}, {TOKEN_EMPTY, ""}, {TOKEN_EMPTY, ""}}, 1},
        ScanCase{"SignNotInNumber", "-5", {{TOKEN_MINUS, "-"}, {TOKEN_NUMBER, "5"}}, 2},
        ScanCase{"NoExponent", "5e3", {{TOKEN_NUMBER, "5"}, {TOKEN_VARIABLE, "e3"}}, 3},
        ScanCase{"DottedNames",
                 "parent.width+bg.x_right",
                 {{TOKEN_VARIABLE, "parent.width"}, {TOKEN_PLUS, "+"}, {TOKEN_VARIABLE, "bg.x_right"}},
                 23},
        ScanCase{"LeadingDotNumber", ".5x", {{TOKEN_NUMBER, ".5"}, {TOKEN_VARIABLE, "x"}}, 3},
        ScanCase{"LoneBar", "|", {{TOKEN_EMPTY, ""}}, 0},
        ScanCase{"Empty", "", {{TOKEN_END, ""}, {TOKEN_END, ""}}, 0}));

// The value stops at a second dot, so 1.2.3 counts as 1.2. Printing follows the %g style with six
// significant digits, which is why 1000000 comes out as 1e+06 while 100 stays as it is.
TEST(FormulaToken, NumberValueAndPrinting)
{
    const struct {
        const char* text;
        float value;
        const char* printed;
    } cases[] = {
        {"1.2.3", 1.2f, "1.2"},
        {".", 0.0f, "0"},
        {"100", 100.0f, "100"},
        {"1000000", 1e6f, "1e+06"},
        {"0.0000125", 1.25e-5f, "1.25e-05"},
        {"2.50", 2.5f, "2.5"},
    };
    for (const auto& c : cases) {
        Token t;
        t.Set(TOKEN_NUMBER, c.text);
        EXPECT_FLOAT_EQ(t.GetValue(), c.value) << c.text;
        EXPECT_EQ(t.ToString(), c.printed) << c.text;
    }
}

// A number past the float range is infinite, so the evaluator's own checks
// see it; one too small for a float is zero.
TEST(FormulaToken, NumberBeyondFloatRangeIsInfinite)
{
    const struct {
        std::string text;
        float value;
    } cases[] = {
        {"1" + std::string(39, '0'), INFINITY},
        {"1" + std::string(39, '0') + ".5", INFINITY},
        {"340282350000000000000000000000000000000", 3.4028235e38f},
        {"0." + std::string(60, '0') + "1", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Token t;
        t.Set(TOKEN_NUMBER, c.text);
        // An exact comparison: 1 with 39 zeros is above the largest float, about 3.4e38, and must
        // be infinity, while the last case, 1e-61, must be exactly 0.
        EXPECT_EQ(t.GetValue(), c.value);
    }
}

// The unary mark is set on any token, but only plus and minus change their type with it.
TEST(FormulaToken, SetUnaryTurnsOnlySignsIntoUnaryKinds)
{
    const struct {
        TokenType before;
        TokenType after;
    } cases[] = {{TOKEN_PLUS, TOKEN_UNARY_PLUS},
                 {TOKEN_MINUS, TOKEN_UNARY_MINUS},
                 {TOKEN_NOT, TOKEN_NOT},
                 {TOKEN_QUESTION, TOKEN_QUESTION}};
    for (const auto& c : cases) {
        Token t;
        t.Set(c.before, "op");
        t.SetUnary(true);
        EXPECT_EQ(t.GetType(), c.after);
        EXPECT_TRUE(t.IsUnary());
    }
}

}  // namespace
