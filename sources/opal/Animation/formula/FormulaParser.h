#pragma once

// Compiles formula text into a postfix token queue and evaluates such a queue
// to a 32-bit float. Names are looked up in an optional variable table, then
// through an optional resolver; calls go to an optional function table, then
// to an optional function resolver. Every failure is a thrown ParserError.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sources/opal/Animation/formula/FormulaToken.h"

namespace Opal {

// True when the resolver knows `name` and has written its value.
using FormulaVariableResolver = bool (*)(void* context, const char* name, float* value);
// Arguments in source order.
using FormulaFunctionResolver = bool (*)(void* context, const char* name, const std::vector<float>& arguments,
                                         float* value);
// Arguments in source order; may throw ParserError.
using FormulaFunction = std::function<float(const std::vector<float>& arguments)>;

}  // namespace Opal

// The postfix form of one formula.
using CompiledFormula = std::deque<Token>;

class ParserError {
public:
    enum Code : int32_t {
        UnexpectedOperator = 0,
        UndefinedToken = 1,
        UnexpectedEnd = 2,
        UnexpectedValue = 3,
        UnexpectedVariable = 4,
        UnexpectedParenthesis = 5,
        MissingParenthesis = 6,
        MissingTernaryDelim = 7,
        InvalidName = 8,
        EmptyExpression = 9,
        InvalidParameterCount = 10,
        DivideByZero = 11,
        // Also raised when a formula is longer or nests deeper than the limits below.
        GeneralError = 12,
        InternalError = 13,
    };

    explicit ParserError(int32_t code);
    ParserError(int32_t code, const std::string& token, const std::string& expression, int32_t position);
    virtual ~ParserError() = default;

    // The message table's text for `code` ("" outside the table).
    static const char* GetMessageText(int32_t code);

    std::string message;
    std::string expression;
    std::string token;
    int32_t position = -1;
    int32_t code = 0;
};

struct ScriptBoxVariable {
    float value = 0.0f;
    float* address = nullptr;  // bound float in the caller's memory, or null
};

class FormulaParser {
public:
    // Formulas stop compiling with ParserError::GeneralError above this many
    // tokens, and evaluation stops above this recursion depth, so hostile
    // text can neither exhaust the stack nor run for long.
    static constexpr int kMaxTokens = 4096;
    static constexpr int kMaxDepth = 1024;

    using VariableTable = std::map<std::string, ScriptBoxVariable>;
    using FunctionTable = std::map<std::string, Opal::FormulaFunction>;

    explicit FormulaParser(const std::string& expression = std::string());
    virtual ~FormulaParser() = default;

    void SetExpression(const std::string& text);
    const std::string& GetExpression() const { return expression; }
    int32_t& Position() { return position; }

    void SetVariableTable(VariableTable* table) { variables = table; }
    void SetVariableResolver(Opal::FormulaVariableResolver resolver, void* context)
    {
        variableResolver = resolver;
        variableContext = context;
    }
    void SetFunctionResolver(Opal::FormulaFunctionResolver resolver, void* context)
    {
        functionResolver = resolver;
        functionContext = context;
    }
    void SetFunctionTable(const FunctionTable* table) { functions = table; }

    CompiledFormula Compile();
    float Evaluate(const CompiledFormula& compiled);

private:
    void Parse();
    void ProcessToken(const Token& token);
    float EvaluateNext();
    float EvaluateToken(const Token& token);
    float EvaluateAssignment(const Token& token);
    float EvaluateCall(const Token& token);
    void MoveTopToOutput();
    [[noreturn]] void Fail(int32_t code, const Token& token) const;

    std::string expression;
    int32_t position = 0;
    std::vector<Token> operators;
    std::vector<Token> output;                // the postfix queue being compiled
    const CompiledFormula* source = nullptr;  // the queue being evaluated
    std::size_t remaining = 0;
    VariableTable* variables = nullptr;
    Opal::FormulaVariableResolver variableResolver = nullptr;
    void* variableContext = nullptr;
    Opal::FormulaFunctionResolver functionResolver = nullptr;
    void* functionContext = nullptr;
    std::vector<int32_t> argumentCounts;
    const FunctionTable* functions = nullptr;
    int depth = 0;
};
