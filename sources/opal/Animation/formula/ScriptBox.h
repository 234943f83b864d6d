#pragma once

// The formula front end the rest of the program uses: named variables (plain
// or bound to a float in the caller's memory), the built-in functions, and a
// program-wide cache of compiled formulas keyed by their text. Every formula
// error becomes one log line and the result 0.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sources/opal/Animation/formula/FormulaParser.h"

class ScriptBox {
public:
    using Variable = ScriptBoxVariable;

    // Distinct formula texts kept compiled at once. When the cache is full it
    // is emptied and starts over, so texts built at run time cannot grow it
    // without bound; results are unchanged, a text that fails to compile may
    // then be logged once more.
    static constexpr std::size_t kMaxCachedFormulas = 16384;
    // The same for the memory the cached texts and tokens take.
    static constexpr std::size_t kMaxCachedBytes = 32u * 1024u * 1024u;

    ScriptBox();
    ScriptBox(const ScriptBox& other);
    ScriptBox& operator=(const ScriptBox& other);
    ScriptBox(ScriptBox&& other);
    ScriptBox& operator=(ScriptBox&& other);

    // The entry becomes {value, no binding}.
    void SetVariable(const std::string& name, float value);
    // The entry becomes {*address, address}; the caller keeps the address valid
    // while this script box evaluates.
    void BindVariable(const std::string& name, float* address);
    // False when there was no such variable.
    bool RemoveVariable(const std::string& name);
    // The entry of that name, or null. It stays at the same address until the
    // name is removed, so a caller setting the same names over and over can
    // keep it instead of looking the name up each time. Its value may be
    // written freely; its address may be set only on an entry that has been
    // bound (BindVariable) since it was made.
    Variable* FindVariable(const std::string& name);

    // Evaluates a formula text, compiled once and then found in the cache.
    float Evaluate(std::string_view text, Opal::FormulaVariableResolver resolver = nullptr,
                   void* resolverContext = nullptr, Opal::FormulaFunctionResolver functionResolver = nullptr,
                   void* functionContext = nullptr);
    float EvaluateCompiled(const CompiledFormula& compiled, Opal::FormulaVariableResolver resolver = nullptr,
                           void* resolverContext = nullptr, Opal::FormulaFunctionResolver functionResolver = nullptr,
                           void* functionContext = nullptr);
    // Evaluates as Evaluate does (with the same log lines), and answers
    // whether the text could be read: false, with `result` 0, for an empty
    // text, one that does not compile or one whose evaluation fails, so a
    // caller can tell it from a formula whose value is 0.
    [[nodiscard]] bool TryEvaluate(std::string_view text, float& result);

    // A copy of the cached compiled formula, compiled on first use.
    static CompiledFormula CompileCached(const std::string& text);
    // Compiles without the cache; logs and gives an empty formula on error.
    static CompiledFormula Compile(const std::string& text);
    // Number of texts in the program-wide cache (for tests and diagnostics).
    static std::size_t GetCacheSize();

    const FormulaParser::VariableTable& GetVariables() const { return variables; }
    FormulaParser::FunctionTable& GetFunctions() { return functions; }

private:
    static void LogError(const ParserError& error);
    // False, after the error's log line, when the evaluation fails.
    bool Run(const CompiledFormula& compiled, float& result, Opal::FormulaVariableResolver resolver,
             void* resolverContext, Opal::FormulaFunctionResolver functionResolver, void* functionContext);

    // Every entry that was ever bound, in name order: evaluation copies the
    // bound values in and out through this list alone, not through every
    // variable.
    void NoteBound(FormulaParser::VariableTable::iterator entry);
    void CollectBound();

    FormulaParser::VariableTable variables;
    FormulaParser::FunctionTable functions;
    std::vector<FormulaParser::VariableTable::iterator> bound;
};
