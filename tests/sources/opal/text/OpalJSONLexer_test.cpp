/*
 * Feeds short texts to OpalJSONLexer and compares the tokens it stores. Most checks are rows of
 * one table run by a single parameterized test, which calls Tokenize and then reads the tokens
 * back by index. Two separate tests cover the byte offsets and the reuse of one lexer for a second
 * text.
 */
#include "sources/opal/text/OpalJSONLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// kind holds an OpalJSONToken constant, the character itself for operators such as ':' or '{', or
// the lexer's own number for the others, as 14 for both "!=" and "<>".
struct Tok {
    int kind;
    std::string text;
};

// ok is the expected result of Tokenize. The tokens are compared even when it is false, because a
// failure keeps what was read before it and adds an Error token with the offending text.
struct LexCase {
    const char* name;
    std::string input;
    bool ok;
    std::vector<Tok> tokens;
};

// GoogleTest finds this function through the type's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const LexCase& c, std::ostream* os)
{
    *os << c.name;
}

class LexerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, GivesTokens)
{
    const LexCase& c = GetParam();
    OpalJSONLexer lexer;
    EXPECT_EQ(lexer.Tokenize(c.input.data(), c.input.size()), c.ok);
    // This has to stop the test on a mismatch, since the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(lexer.GetTokenCount(), c.tokens.size());
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        EXPECT_EQ(lexer.GetToken(i).kind, c.tokens[i].kind) << "token " << i;
        EXPECT_EQ(lexer.GetToken(i).text, c.tokens[i].text) << "token " << i;
    }
}

const int kNum = OpalJSONToken::Number;
const int kWord = OpalJSONToken::Word;
const int kStr = OpalJSONToken::String;
const int kErr = OpalJSONToken::Error;
const int kLb = OpalJSONToken::LineBreak;

INSTANTIATE_TEST_SUITE_P(
    Texts, LexerCases,
    ::testing::Values(LexCase{"WordColonDigit", "a:1", true, {{kWord, "a"}, {':', ":"}, {kNum, "1"}}},
                      LexCase{"MinusIsOwnToken", "-12", true, {{'-', "-"}, {kNum, "12"}}},
                      LexCase{"Exponent", "1.5e-3", true, {{kNum, "1.5e-3"}}},
                      LexCase{"ExponentPlus", "2E+7", true, {{kNum, "2E+7"}}},
                      LexCase{"SecondDotIsError", "1.2.3", false, {{kErr, "1.2."}}},
                      LexCase{"ExponentLetterIsError", "1ex", false, {{kErr, "1ex"}}},
                      LexCase{"DotAfterExponent", "1e5.5", true, {{kNum, "1e5.5"}}},
                      LexCase{"SecondSignIsError", "1e+-5", false, {{kErr, "1e+-"}}},
                      LexCase{"LeadingDot", ".5", true, {{kNum, ".5"}}},
                      LexCase{"NumberThenWord", "5x", true, {{kNum, "5"}, {kWord, "x"}}},
                      LexCase{"WordBytes", "$a.b@c_1", true, {{kWord, "$a.b@c_1"}}},
                      LexCase{"Strings", "\"a b\" 'c'", true, {{kStr, "a b"}, {kStr, "c"}}},
                      LexCase{"Escapes",
                              R"("q\"\\\n\t\x\u0041")",
                              true,
                              {{kStr,
                                "q\"\\\n\tx"
                                "u0041"}}},
                      LexCase{"UnterminatedString", "\"abc", false, {{kErr, "abc"}}},
                      LexCase{"LoneQuote", "\"", false, {{kErr, "\""}}},
                      LexCase{"OnlyComments", "  // one\n/* two */ # three", true, {}},
                      LexCase{"LineBreakOutsideComment", "a\n\nb", true, {{kWord, "a"}, {kLb, ""}, {kWord, "b"}}},
                      LexCase{"CommentEndsLine", "a // x\nb", true, {{kWord, "a"}, {kWord, "b"}}},
                      LexCase{"BlockCommentToEnd", "a /* never closed", true, {{kWord, "a"}}},
                      LexCase{"CData", "{![[x]]y]]}z", true, {{OpalJSONToken::CData, "x"}, {kWord, "z"}}},
                      LexCase{"CDataRaw", "{!CDATA[[a\\n\"]]}", true, {{OpalJSONToken::CData, "a\\n\""}}},
                      LexCase{"BraceThenWord", "{a}", true, {{'{', "{"}, {kWord, "a"}, {'}', "}"}}},
                      LexCase{
                          "BrokenCDataIsOperator", "{![x", true, {{'{', "{"}, {'!', "!"}, {'[', "["}, {kWord, "x"}}},
                      LexCase{"HighByteFails", "a \xC3\xA9", false, {{kWord, "a"}, {kErr, "\xC3\xA9"}}},
                      LexCase{"AmpAndBarAreWords", "& |", true, {{kWord, "&"}, {kWord, "|"}}},
                      LexCase{"TwoCharOperators",
                              "!=<><=>=<<>>==+=-=*=/=%=",
                              true,
                              {{14, "!="},
                               {14, "<>"},
                               {13, "<="},
                               {21, ">="},
                               {12, "<<"},
                               {11, ">>"},
                               {61, "=="},
                               {15, "+="},
                               {16, "-="},
                               {17, "*="},
                               {18, "/="},
                               {19, "%="}}},
                      LexCase{"OneCharOperators",
                              "< > ; = ? ^ ( ) , [ ]",
                              true,
                              {{60, "<"},
                               {62, ">"},
                               {6, ";"},
                               {10, "="},
                               {20, "?"},
                               {'^', "^"},
                               {'(', "("},
                               {')', ")"},
                               {',', ","},
                               {'[', "["},
                               {']', "]"}}},
                      LexCase{"StopsAtZeroByte", std::string("a\0b", 3), true, {{kWord, "a"}}},
                      LexCase{"Empty", "", true, {}}));

TEST(OpalJSONLexer, OffsetsPointAtContent)
{
    // Counted in bytes: ab takes 0 and 1, the space 2 and the opening quote 3, so cd starts at 4.
    // The closing quote is 6, the line break 7 and the space 8, which puts 12 at 9.
    const std::string text = "ab \"cd\"\n 12";
    OpalJSONLexer lexer;
    ASSERT_TRUE(lexer.Tokenize(text.data(), text.size()));
    ASSERT_EQ(lexer.GetTokenCount(), 4u);
    EXPECT_EQ(lexer.GetToken(0).offset, 0);
    EXPECT_EQ(lexer.GetToken(1).offset, 4);   // first content byte of the string
    EXPECT_EQ(lexer.GetToken(2).offset, -1);  // line break
    EXPECT_EQ(lexer.GetToken(3).offset, 9);
}

TEST(OpalJSONLexer, TokenizeForgetsEarlierTokens)
{
    OpalJSONLexer lexer;
    ASSERT_TRUE(lexer.Tokenize("a b c", 5));
    // The second call must start from an empty list; if the three tokens of the first stayed, the
    // count would be 4.
    ASSERT_TRUE(lexer.Tokenize("d", 1));
    ASSERT_EQ(lexer.GetTokenCount(), 1u);
    EXPECT_EQ(lexer.GetToken(0).text, "d");
}

}  // namespace
