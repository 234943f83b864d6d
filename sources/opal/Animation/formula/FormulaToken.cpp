/*
 * Supplies the formula tokens, the operator texts and the ranks by which the parser orders its
 * output. NextToken reads and advances the position kept in the parser, so the reader has no scan
 * state of its own. It tries operators first, then numbers, then names.
 */
#include "sources/opal/Animation/formula/FormulaToken.h"

#include <charconv>
#include <cstring>

#include "sources/opal/Animation/formula/FormulaParser.h"
#include "sources/opal/text/DecimalText.h"

// NextToken casts an index of this table to TokenType, so both orders must stay the same.
const char* const kFormulaOperators[kFormulaOperatorCount] = {
    "+",  "-",  "*", "/",  "^",  "(",  ")",  "=",  "<", "<=", ">",  ">=", "!=", "==",
    "||", "&&", "%", "+=", "-=", "*=", "/=", "%=", "!", "++", "--", "?",  ":",  ",",
};

namespace {

bool IsNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}
bool IsNameByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

}  // namespace

Token::Token(float value, const std::string& text) : type(TOKEN_NUMBER), text(text), value(value) {}

void Token::Set(TokenType kind, const std::string& newText)
{
    type = kind;
    text = newText;
    if (kind == TOKEN_NUMBER)
        value = Opal::ReadDecimalFloat(text.data(), text.data() + text.size());
}

void Token::SetUnary(bool flag)
{
    // Other kinds keep only the flag, which tells ProcessToken to push them without popping.
    unary = flag;
    if (flag && type == TOKEN_PLUS)
        type = TOKEN_UNARY_PLUS;
    else if (flag && type == TOKEN_MINUS)
        type = TOKEN_UNARY_MINUS;
}

std::string Token::ToString() const
{
    if (type != TOKEN_NUMBER)
        return text;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

// A higher rank binds tighter. Power ranks above the signs, so "-2^2" is -(2^2) and gives -4.
// Assignments rank below arithmetic, so "a=1+2" adds before it stores.
int Token::GetPrecedence() const
{
    switch (type) {
    case TOKEN_POWER: return 8;
    case TOKEN_NOT:
    case TOKEN_INCREMENT:
    case TOKEN_DECREMENT:
    case TOKEN_UNARY_PLUS:
    case TOKEN_UNARY_MINUS: return 7;
    case TOKEN_MULTIPLY:
    case TOKEN_DIVIDE:
    case TOKEN_MODULO: return 6;
    case TOKEN_PLUS:
    case TOKEN_MINUS: return 5;
    case TOKEN_LESS:
    case TOKEN_LESS_EQUAL:
    case TOKEN_GREATER:
    case TOKEN_GREATER_EQUAL:
    case TOKEN_NOT_EQUAL:
    case TOKEN_EQUAL: return 4;
    case TOKEN_OR:
    case TOKEN_AND: return 3;
    case TOKEN_CLOSE: return 2;
    case TOKEN_OPEN: return 1;
    case TOKEN_VARIABLE:
    case TOKEN_NUMBER:
    case TOKEN_END:
    case TOKEN_EMPTY: return 0;
    default: return -1;  // assignments, "?", ":", ",", function calls
    }
}

Token TokenReader::NextToken()
{
    const std::string& text = parser.GetExpression();
    int32_t& pos = parser.Position();
    const int32_t size = static_cast<int32_t>(text.size());
    Token token;

    while (pos < size && text[pos] == ' ')
        ++pos;
    // End: one past the end, a zero byte or a line feed (the rest is ignored).
    if (pos >= size || text[pos] == '\0' || text[pos] == '\n') {
        token.Set(TOKEN_END, std::string());
        return token;
    }
    // Operators: the longest text of the table that matches.
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < kFormulaOperatorCount; ++i) {
        const char* op = kFormulaOperators[i];
        if (op[0] != text[pos])
            continue;
        const std::size_t length = std::strlen(op);
        // "<" comes before "<=" in the table, but "a<=b" still yields "<=" because a longer match
        // replaces a shorter one.
        if (length > bestLength && text.compare(pos, length, op) == 0) {
            best = i;
            bestLength = length;
        }
    }
    if (best >= 0) {
        token.Set(static_cast<TokenType>(best), kFormulaOperators[best]);
        pos += static_cast<int32_t>(bestLength);
        return token;
    }
    // Numbers are tried before names, so a name cannot start with a digit: "2x" is cut into 2 and
    // x, while "x2" stays one name.
    int32_t end = pos;
    while (end < size && IsNumberByte(text[end]))
        ++end;
    if (end > pos) {
        token.Set(TOKEN_NUMBER, text.substr(pos, end - pos));
        pos = end;
        return token;
    }
    while (end < size && IsNameByte(text[end]))
        ++end;
    if (end > pos) {
        // The "(" must follow at once, so in "sin (x)" the name is read as a variable. It is left
        // unread, and Parse relies on the position pointing at it.
        const bool call = end < size && text[end] == '(';
        token.Set(call ? TOKEN_FUNCTION : TOKEN_VARIABLE, text.substr(pos, end - pos));
        pos = end;
        return token;
    }
    // Parse throws on this kind; reading on would return the same empty token forever.
    return token;  // empty: nothing could be read, the position stays
}
