// Compiles and evaluates arbitrary formula text, with a bound variable and a
// resolver, the way layouts and property files use the script box.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/opal/Animation/formula/ScriptBox.h"

namespace {

bool Resolve(void*, const char* name, float* value)
{
    if (name[0] != 'r')
        return false;
    *value = 3.0f;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    float field = 2.0f;
    ScriptBox box;
    box.SetVariable("x", 1.0f);
    box.BindVariable("width", &field);
    box.Evaluate(text, Resolve, nullptr);
    FormulaParser parser(text);
    try {
        const CompiledFormula compiled = parser.Compile();
        box.EvaluateCompiled(compiled);
    } catch (const ParserError&) {}
    return 0;
}
