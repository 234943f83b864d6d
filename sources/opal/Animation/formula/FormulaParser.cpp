/*
 * Turns infix formula text into a postfix queue with an operator stack, then evaluates such a
 * queue by recursion from its back. Parse checks the order of tokens with a few flags and hands
 * each accepted token to ProcessToken, which moves it between the operator stack and the output.
 * Evaluation meets an operator before its operands and the right operand before the left. All
 * working state lives in the parser object, so an evaluation started from inside another needs a
 * parser of its own.
 */
#include "sources/opal/Animation/formula/FormulaParser.h"

#include <cmath>

namespace {

// Indexed by ParserError::Code, so the order here must follow that enum.
const char* const kMessages[] = {
    "Unexpected operator \"$TOK$\" found at position $POS$",
    "Undefined token \"$TOK$\" found at position $POS$.",
    "Unexpected end of formula at position $POS$",
    "Unexpected value \"$TOK$\" found at position $POS$",
    "Unexpected variable \"$TOK$\" found at position $POS$",
    "Unexpected parenthesis \"$TOK$\" at position $POS$",
    "Missing parenthesis",
    "Missing ternary delim ':'",
    "Invalid function, variable or constant name.",
    "Expression is empty.",
    "Invalid Paramater count for function",
    "Divide by zero",
    "Parser error.",
    "Internal error",
};
constexpr int32_t kMessageCount = static_cast<int32_t>(sizeof kMessages / sizeof kMessages[0]);

std::string ReplaceEvery(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes behind the inserted text, so a replacement that contains `what` is not
    // expanded again and the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool IsBinaryOperator(TokenType t)
{
    switch (t) {
    case TOKEN_PLUS:
    case TOKEN_MINUS:
    case TOKEN_MULTIPLY:
    case TOKEN_DIVIDE:
    case TOKEN_POWER:
    case TOKEN_LESS:
    case TOKEN_LESS_EQUAL:
    case TOKEN_GREATER:
    case TOKEN_GREATER_EQUAL:
    case TOKEN_NOT_EQUAL:
    case TOKEN_EQUAL:
    case TOKEN_OR:
    case TOKEN_AND:
    case TOKEN_MODULO: return true;
    default: return false;
    }
}

bool IsAssignment(TokenType t)
{
    // Relies on the five compound assignments being consecutive kinds.
    return t == TOKEN_ASSIGN || (t >= TOKEN_ADD_ASSIGN && t <= TOKEN_MOD_ASSIGN);
}

// True when anything but blanks stands between the "(" at `open` and its ")".
bool CallHasArguments(const std::string& text, std::size_t open)
{
    // Only spaces are skipped, so "f( )" counts as a call without arguments.
    std::size_t i = open + 1;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return !(i < text.size() && text[i] == ')');
}

}  // namespace

ParserError::ParserError(int32_t code) : ParserError(code, std::string(), std::string(), -1) {}

ParserError::ParserError(int32_t code, const std::string& token, const std::string& expression, int32_t position)
    : expression(expression), token(token), position(position), code(code)
{
    message = ReplaceEvery(GetMessageText(code), "$TOK$", token);
    message = ReplaceEvery(message, "$POS$", std::to_string(position));
}

const char* ParserError::GetMessageText(int32_t code)
{
    return (code >= 0 && code < kMessageCount) ? kMessages[code] : "";
}

FormulaParser::FormulaParser(const std::string& expression) : expression(expression) {}

void FormulaParser::SetExpression(const std::string& text)
{
    expression = text;
    // Compile starts at the current position and leaves it where scanning stopped; without this
    // reset new text would be read from the old offset.
    position = 0;
}

void FormulaParser::Fail(int32_t code, const Token& token) const
{
    // The scanner has already moved past a token it could read, so the position reported is the
    // one behind it: in "1+*2" the "*" at index 2 is reported at 3.
    throw ParserError(code, token.ToString(), expression, position);
}

CompiledFormula FormulaParser::Compile()
{
    Parse();
    // The tokens are moved out, and the next Parse clears what is left in `output`.
    return CompiledFormula(std::make_move_iterator(output.begin()), std::make_move_iterator(output.end()));
}

void FormulaParser::Parse()
{
    // An earlier compile may have thrown halfway, so leftovers of all three are dropped first.
    operators.clear();
    output.clear();
    argumentCounts.clear();
    TokenReader reader(*this);
    // `expectOperand` says a sign read next is unary. `afterOperator` says an operand is still
    // owed, so a binary operator or ")" is refused. `valueSeen` records a number or variable,
    // which a comma needs before it. `assignmentSeen` is not reset within a formula, so "a=b=1"
    // fails at the second "=".
    bool expectOperand = true;
    bool afterOperator = false;
    bool valueSeen = false;
    bool assignmentSeen = false;
    int count = 0;

    for (;;) {
        Token token = reader.NextToken();
        token.SetUnary(false);
        // The end token is counted too, so a formula can have at most 4095 tokens of its own.
        if (++count > kMaxTokens)
            Fail(ParserError::GeneralError, token);
        TokenType type = token.GetType();
        if (expectOperand &&
            (type == TOKEN_MINUS || type == TOKEN_PLUS || type == TOKEN_NOT || type == TOKEN_INCREMENT ||
             type == TOKEN_DECREMENT || type == TOKEN_QUESTION || type == TOKEN_COLON)) {
            // Plus and minus change their kind here, so the type is read again; the new kinds are
            // not binary operators and pass the check below. "2*-3" thus compiles to 2, 3, unary
            // minus, "*".
            token.SetUnary(true);
            type = token.GetType();
        }
        expectOperand = false;

        if (IsBinaryOperator(type)) {
            if (afterOperator)
                Fail(ParserError::UnexpectedOperator, token);
            expectOperand = true;
            afterOperator = true;
        } else if (IsAssignment(type)) {
            if (assignmentSeen)
                Fail(ParserError::UnexpectedOperator, token);
            assignmentSeen = true;
            // The right side may begin with a sign, as in "a=-1".
            expectOperand = true;
            afterOperator = false;
            valueSeen = false;
        } else {
            switch (type) {
            case TOKEN_OPEN:
                expectOperand = true;
                valueSeen = false;
                afterOperator = false;
                break;
            case TOKEN_CLOSE:
                if (afterOperator)
                    Fail(ParserError::MissingParenthesis, token);
                break;
            case TOKEN_NOT:
            case TOKEN_INCREMENT:
            case TOKEN_DECREMENT:
            case TOKEN_UNARY_PLUS:
            case TOKEN_UNARY_MINUS:
                valueSeen = false;
                afterOperator = true;
                break;
            case TOKEN_QUESTION:
            case TOKEN_COLON:
                // Marked unary so that ProcessToken pushes them without popping anything.
                // "(a>1)?2:3" becomes a 1 > 2 3 : ?, with the ":" directly before the "?", which
                // is where EvaluateToken looks for it.
                token.SetUnary(true);
                valueSeen = false;
                break;
            case TOKEN_COMMA:
                if (!valueSeen)
                    Fail(ParserError::UnexpectedOperator, token);
                valueSeen = false;
                // Another argument is owed now, so a ")" straight after the comma is refused.
                afterOperator = true;
                if (argumentCounts.empty())
                    Fail(ParserError::UnexpectedOperator, token);
                // The last count belongs to the innermost open call.
                ++argumentCounts.back();
                break;
            case TOKEN_VARIABLE:
            case TOKEN_NUMBER:
                valueSeen = true;
                afterOperator = false;
                break;
            case TOKEN_FUNCTION:
                // The name is pushed without popping and waits below its "(" until the matching
                // ")" is read.
                token.SetUnary(true);
                valueSeen = false;
                afterOperator = true;
                // The scanner stops on the "(" after the name, so the position is the index
                // CallHasArguments needs. Commas count only the further arguments, so "f(1,2)"
                // starts at 1 and ends at 2.
                argumentCounts.push_back(CallHasArguments(expression, static_cast<std::size_t>(position)) ? 1 : 0);
                break;
            case TOKEN_END: break;
            // Fail does not return, so neither this case nor the default runs on into the code
            // below.
            case TOKEN_EMPTY: Fail(ParserError::UndefinedToken, token);
            default: Fail(ParserError::InternalError, token);
            }
        }
        // The end token is passed on as well, since it empties the operator stack into the output.
        ProcessToken(token);
        if (type == TOKEN_END)
            break;
    }
}

void FormulaParser::MoveTopToOutput()
{
    output.push_back(std::move(operators.back()));
    operators.pop_back();
}

// Values go straight to the output, while operators wait on the stack until one that binds no
// tighter, a ")", a comma or the end releases them. "1+2*3" gives 1 2 3 * +, because "*" outranks
// the waiting "+".
void FormulaParser::ProcessToken(const Token& token)
{
    switch (token.GetType()) {
    case TOKEN_END:
        // A "(" that was never closed is moved to the output too; EvaluateToken throws
        // UnexpectedParenthesis when it reads one.
        while (!operators.empty())
            MoveTopToOutput();
        return;
    case TOKEN_NUMBER:
    case TOKEN_VARIABLE: output.push_back(token); return;
    case TOKEN_OPEN: operators.push_back(token); return;
    case TOKEN_CLOSE:
    case TOKEN_COMMA:
        while (!operators.empty() && operators.back().GetType() != TOKEN_OPEN)
            MoveTopToOutput();
        if (operators.empty())
            Fail(ParserError::MissingParenthesis, token);
        // The "(" stays on the stack, as it still encloses the next argument.
        if (token.GetType() == TOKEN_COMMA)
            return;
        operators.pop_back();
        if (!operators.empty() && operators.back().GetType() == TOKEN_FUNCTION) {
            // A call's ")" always has its count: both are pushed together.
            const int32_t n = argumentCounts.empty() ? 0 : argumentCounts.back();
            if (!argumentCounts.empty())
                argumentCounts.pop_back();
            // The count goes out between the arguments and the name, so "f(1,2)" becomes 1 2 2 f
            // and EvaluateCall finds the count first when reading backwards.
            output.emplace_back(static_cast<float>(n), std::to_string(n));
            MoveTopToOutput();
        }
        return;
    default:
        // A unary operator has no left operand to complete. If it popped here, the "*" of "2*-3"
        // would reach the output before its right operand.
        if (!token.IsUnary()) {
            const int precedence = token.GetPrecedence();
            // Using >= makes equal ranks group from the left: "8-3-2" becomes 8 3 - 2 - and gives
            // 3, and "2^3^2" gives 64. A "(" ranks below the binary operators, so for them the
            // loop stops there.
            while (!operators.empty() && operators.back().GetPrecedence() >= precedence)
                MoveTopToOutput();
        }
        operators.push_back(token);
        return;
    }
}

float FormulaParser::Evaluate(const CompiledFormula& compiled)
{
    // The compiled queue is consumed from its back without being copied:
    // `remaining` tokens of it are still unread.
    operators.clear();
    // The queue is only borrowed and must stay alive and unchanged until this call is done.
    source = &compiled;
    remaining = compiled.size();
    // A throw skips the decrements in EvaluateNext, so a parser used again after an error must
    // start from zero.
    depth = 0;
    if (remaining == 0)
        throw ParserError(ParserError::EmptyExpression);
    // Unread tokens may remain afterwards: an assignment leaves its target in the queue.
    const float result = EvaluateNext();
    source = nullptr;
    return result;
}

float FormulaParser::EvaluateNext()
{
    if (remaining == 0)
        throw ParserError(ParserError::UnexpectedEnd, std::string(), expression, -1);
    // Operators of equal rank nest through their left operands, one level each, so a plain sum may
    // have 1023 additions; with 1024 the innermost number would sit at depth 1024 and fail here.
    if (depth >= kMaxDepth)
        throw ParserError(ParserError::GeneralError, std::string(), expression, -1);
    const Token& token = (*source)[--remaining];
    ++depth;
    const float result = EvaluateToken(token);
    --depth;
    return result;
}

float FormulaParser::EvaluateToken(const Token& token)
{
    const TokenType type = token.GetType();
    switch (type) {
    case TOKEN_NUMBER: return token.GetValue();
    case TOKEN_VARIABLE: {
        // A name in the table hides the resolver, which is asked only for names the table lacks.
        if (variables) {
            const auto it = variables->find(token.GetText());
            if (it != variables->end())
                return it->second.value;
        }
        float value = 0.0f;
        if (variableResolver && variableResolver(variableContext, token.GetText().c_str(), &value))
            return value;
        throw ParserError(ParserError::InvalidName, token.GetText(), expression, -1);
    }
    // Magnitudes below 0.01 count as false, so !0.005 gives 1.
    case TOKEN_NOT: return std::fabs(EvaluateNext()) < 0.01f ? 1.0f : 0.0f;
    // Only a value is produced: ++x gives x + 1 and leaves the variable as it was.
    case TOKEN_INCREMENT: return EvaluateNext() + 1.0f;
    case TOKEN_DECREMENT: return EvaluateNext() - 1.0f;
    // Subtracting from zero keeps a zero result positive, where plain negation would give -0.
    case TOKEN_UNARY_MINUS: return 0.0f - EvaluateNext();
    // Unary plus takes the absolute value, so +(0-3) gives 3.
    case TOKEN_UNARY_PLUS: return std::fabs(EvaluateNext());
    case TOKEN_QUESTION: {
        if (remaining == 0 || (*source)[remaining - 1].GetType() != TOKEN_COLON)
            throw ParserError(ParserError::MissingTernaryDelim, "?", expression, -1);
        --remaining;
        // Both branches are evaluated whatever the condition, because their tokens must be
        // consumed to reach it; calls and errors in the branch not chosen still take effect.
        const float otherwise = EvaluateNext();
        const float then = EvaluateNext();
        const float condition = EvaluateNext();
        // The condition must lie within 0.01 of 1 to select `then`; a condition of 2 selects
        // `otherwise`.
        return std::fabs(condition - 1.0f) < 0.01f ? then : otherwise;
    }
    case TOKEN_FUNCTION: return EvaluateCall(token);
    case TOKEN_OPEN: throw ParserError(ParserError::UnexpectedParenthesis, "(", expression, -1);
    default: break;
    }
    if (IsAssignment(type))
        return EvaluateAssignment(token);
    if (!IsBinaryOperator(type))
        throw ParserError(ParserError::InternalError, token.ToString(), expression, -1);

    // The right operand lies nearer the back, so it is read first. Both are read before the
    // switch, so "||" and "&&" do not skip their right side.
    const float r = EvaluateNext();
    const float l = EvaluateNext();
    switch (type) {
    case TOKEN_PLUS: return l + r;
    case TOKEN_MINUS: return l - r;
    case TOKEN_MULTIPLY: return l * r;
    case TOKEN_DIVIDE:
        if (std::fabs(r) < 1e-7f)
            throw ParserError(ParserError::DivideByZero, "/", expression, -1);
        return l / r;
    case TOKEN_POWER: return static_cast<float>(std::pow(static_cast<double>(l), static_cast<double>(r)));
    case TOKEN_MODULO: return std::fmod(l, r);
    case TOKEN_LESS: return l < r ? 1.0f : 0.0f;
    case TOKEN_LESS_EQUAL: return l <= r ? 1.0f : 0.0f;
    case TOKEN_GREATER: return l > r ? 1.0f : 0.0f;
    case TOKEN_GREATER_EQUAL: return l >= r ? 1.0f : 0.0f;
    // Equality allows a difference below 0.01, so 1 == 1.005 holds.
    case TOKEN_EQUAL: return std::fabs(l - r) < 0.01f ? 1.0f : 0.0f;
    case TOKEN_NOT_EQUAL: return std::fabs(l - r) > 0.01f ? 1.0f : 0.0f;
    case TOKEN_OR: return (std::fabs(l) > 0.01f || std::fabs(r) > 0.01f) ? 1.0f : 0.0f;
    case TOKEN_AND: return (std::fabs(l) > 0.01f && std::fabs(r) > 0.01f) ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

float FormulaParser::EvaluateAssignment(const Token& token)
{
    const float v = EvaluateNext();
    if (remaining == 0)
        throw ParserError(ParserError::UnexpectedEnd, std::string(), expression, -1);
    // For "a=3" the queue is a 3 =, so the target lies just before the tokens of the value.
    const Token& target = (*source)[remaining - 1];  // stays unread
    if (target.GetType() != TOKEN_VARIABLE)
        throw ParserError(ParserError::UnexpectedVariable, target.GetText(), expression, -1);
    // Without a table the value is still returned but nothing is stored.
    if (!variables)
        return v;
    // A name not yet in the table is created with value 0, so "n+=2" on a new name stores 2. Only
    // `value` is changed; a bound address in the entry is kept.
    float& entry = (*variables)[target.GetText()].value;
    switch (token.GetType()) {
    case TOKEN_ASSIGN: entry = v; break;
    case TOKEN_ADD_ASSIGN: entry = entry + v; break;
    case TOKEN_SUB_ASSIGN: entry = entry - v; break;
    case TOKEN_MUL_ASSIGN: entry = entry * v; break;
    case TOKEN_DIV_ASSIGN: entry = entry / v; break;
    default: entry = std::fmod(entry, v); break;
    }
    return entry;
}

float FormulaParser::EvaluateCall(const Token& token)
{
    const float counted = EvaluateNext();
    // The count is the number compilation inserted; a hand-made queue could
    // hold anything, so keep it within what the queue can supply.
    const double n = std::isfinite(counted) ? std::floor(counted) : 0.0;
    // Each argument takes at least one token, so this bound also limits the allocation below.
    if (n < 0.0 || n > static_cast<double>(remaining))
        throw ParserError(ParserError::UnexpectedEnd, std::string(), expression, -1);
    std::vector<float> arguments(static_cast<std::size_t>(n));
    // The last argument is read first, so filling from the end restores source order.
    for (std::size_t i = arguments.size(); i-- > 0;)
        arguments[i] = EvaluateNext();

    const std::string& name = token.GetText();
    if (functions) {
        const auto it = functions->find(name);
        if (it != functions->end()) {
            // An entry holding an empty function blocks the name: it is an error and the resolver
            // is not asked.
            if (!it->second)
                throw ParserError(ParserError::UndefinedToken, name, expression, -1);
            return it->second(arguments);
        }
    }
    float value = 0.0f;
    if (functionResolver && functionResolver(functionContext, name.c_str(), arguments, &value))
        return value;
    throw ParserError(ParserError::InvalidName, name, expression, -1);
}
