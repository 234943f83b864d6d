#pragma once

// Tokens of the formula language and the scanner that cuts formula text into
// them. The scanner only cuts; the parser decides what a token means in its
// place (for instance whether a minus is unary).

#include <cstdint>
#include <string>

// Kinds 0..27 are the indexes of the operator table.
enum TokenType : int32_t {
    TOKEN_PLUS = 0,            // +
    TOKEN_MINUS = 1,           // -
    TOKEN_MULTIPLY = 2,        // *
    TOKEN_DIVIDE = 3,          // /
    TOKEN_POWER = 4,           // ^
    TOKEN_OPEN = 5,            // (
    TOKEN_CLOSE = 6,           // )
    TOKEN_ASSIGN = 7,          // =
    TOKEN_LESS = 8,            // <
    TOKEN_LESS_EQUAL = 9,      // <=
    TOKEN_GREATER = 10,        // >
    TOKEN_GREATER_EQUAL = 11,  // >=
    TOKEN_NOT_EQUAL = 12,      // !=
    TOKEN_EQUAL = 13,          // ==
    TOKEN_OR = 14,             // ||
    TOKEN_AND = 15,            // &&
    TOKEN_MODULO = 16,         // %
    TOKEN_ADD_ASSIGN = 17,     // +=
    TOKEN_SUB_ASSIGN = 18,     // -=
    TOKEN_MUL_ASSIGN = 19,     // *=
    TOKEN_DIV_ASSIGN = 20,     // /=
    TOKEN_MOD_ASSIGN = 21,     // %=
    TOKEN_NOT = 22,            // !
    TOKEN_INCREMENT = 23,      // ++
    TOKEN_DECREMENT = 24,      // --
    TOKEN_QUESTION = 25,       // ?
    TOKEN_COLON = 26,          // :
    TOKEN_COMMA = 27,          // ,
    TOKEN_VARIABLE = 28,
    TOKEN_NUMBER = 29,
    TOKEN_UNARY_PLUS = 30,
    TOKEN_UNARY_MINUS = 31,
    TOKEN_FUNCTION = 32,
    TOKEN_END = 33,
    TOKEN_EMPTY = 34,
};

constexpr int kFormulaOperatorCount = 28;
// The operator texts, indexed by kind 0..27.
extern const char* const kFormulaOperators[kFormulaOperatorCount];

class Token {
public:
    Token() = default;
    // A number token (the argument counts the parser inserts).
    Token(float value, const std::string& text);
    Token(const Token&) = default;
    Token& operator=(const Token&) = default;
    Token(Token&&) noexcept = default;
    Token& operator=(Token&&) noexcept = default;
    virtual ~Token() = default;

    // Stores kind and text; a number also gets its value from the text (leading
    // digits with at most one decimal point).
    void Set(TokenType kind, const std::string& text);
    // Marks the token as standing in operand position; plus and minus become
    // unary plus and unary minus.
    void SetUnary(bool unary);
    // Numbers in six significant digits ("%g" style), other kinds their text.
    std::string ToString() const;
    int GetPrecedence() const;

    TokenType GetType() const { return type; }
    const std::string& GetText() const { return text; }
    float GetValue() const { return value; }
    bool IsUnary() const { return unary; }

private:
    TokenType type = TOKEN_EMPTY;
    std::string text;
    float value = 0.0f;
    bool unary = false;
};

class FormulaParser;

class TokenReader {
public:
    // Reads the expression and position of `parser`, advancing the position.
    explicit TokenReader(FormulaParser& parser) : parser(parser) {}
    Token NextToken();

private:
    FormulaParser& parser;
};
