/*
 * Evaluates formula text against the variables and functions of a box, compiling each text once
 * and keeping the result in a cache. Evaluate looks in the thread's own table, then in the shared
 * cache, and compiles only when both miss. Run then copies bound floats into the variable table,
 * evaluates, and copies them back. Parser errors end here as a log line plus an empty formula or a
 * zero result. The list of bound variables holds iterators into the variable map, so each change
 * to the map must keep the two in step.
 */
#include "sources/opal/Animation/formula/ScriptBox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "engine/math/Random.h"
#include "engine/system/KLog.h"

namespace {

// Built-ins receive only their arguments, so their errors carry this in place of the formula text.
const char* const kNoFormula = "(formula is not available)";

void CheckCount(const std::vector<float>& args, std::size_t count, const char* name)
{
    // Built-ins must check the count before they index the arguments, because the parser accepts a
    // call with any number of them.
    if (args.size() != count)
        throw ParserError(ParserError::InvalidParameterCount, name, kNoFormula, -1);
}

// Converts a formula value to an unsigned 32-bit seed, dropping the fraction;
// values outside the range wrap instead of being undefined.
uint32_t ToSeed(float x)
{
    if (!std::isfinite(x))
        return 0;
    const double t = std::trunc(static_cast<double>(x));
    // The limit lies just below 2^63, about 9.22e18, which keeps the cast to int64_t defined. The
    // second cast then wraps modulo 2^32, so -1 becomes 4294967295.
    if (t >= 9.2e18 || t <= -9.2e18)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

// F must be one plain function of double, which the overloaded std functions are not; the small
// wrappers below provide that. Only the pointer `name` is captured, so it must outlive the
// function, as string literals do.
template <double (*F)(double)>
Opal::FormulaFunction Unary(const char* name)
{
    return [name](const std::vector<float>& a) {
        CheckCount(a, 1, name);
        return static_cast<float>(F(static_cast<double>(a[0])));
    };
}

double Abs(double x)
{
    return std::fabs(x);
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Ln(double x)
{
    return std::log(x);
}
double Log10(double x)
{
    return std::log10(x);
}
double Sin(double x)
{
    return std::sin(x);
}
double Deg2Rad(double x)
{
    return x * 3.141592653589793 / 180.0;
}

FormulaParser::FunctionTable MakeBuiltIns()
{
    FormulaParser::FunctionTable t;
    t["sin"] = Unary<Sin>("sin");
    t["cos"] = [](const std::vector<float>& a) {
        if (a.size() != 1)
            throw ParserError(ParserError::InvalidParameterCount);
        return static_cast<float>(std::cos(static_cast<double>(a[0])));
    };
    t["tan"] = [](const std::vector<float>& a) {
        CheckCount(a, 1, "tan");
        const double x = a[0];
        // The tangent has a pole where the cosine is zero. The float nearest to pi/2 is off by
        // about 4.4e-8, so its cosine falls under the limit and raises the error.
        if (std::fabs(std::cos(x)) <= 1e-7)
            throw ParserError(ParserError::DivideByZero);
        return static_cast<float>(std::tan(x));
    };
    t["deg2rad"] = Unary<Deg2Rad>("deg2rad");
    t["pow"] = [](const std::vector<float>& a) {
        CheckCount(a, 2, "pow");
        return static_cast<float>(std::pow(static_cast<double>(a[0]), static_cast<double>(a[1])));
    };
    t["abs"] = Unary<Abs>("abs");
    t["sqrt"] = Unary<Sqrt>("sqrt");
    t["fmod"] = [](const std::vector<float>& a) {
        CheckCount(a, 2, "fmod");
        if (std::fabs(static_cast<double>(a[1])) <= 1e-7)
            throw ParserError(ParserError::DivideByZero);
        return static_cast<float>(std::fmod(static_cast<double>(a[0]), static_cast<double>(a[1])));
    };
    t["ceil"] = Unary<Ceil>("ceil");
    t["floor"] = Unary<Floor>("floor");
    t["ln"] = Unary<Ln>("ln");
    t["log"] = Unary<Log10>("log");
    t["rand"] = [](const std::vector<float>& a) {
        if (a.size() > 2)
            throw ParserError(ParserError::InvalidParameterCount, "rand", kNoFormula, -1);
        if (a.empty())
            return Opal::RandFloat(1.0f);
        if (a.size() == 1)
            return Opal::RandFloat(a[0]);
        return Opal::RandRange(a[0], a[1]);
    };
    t["rand_sign"] = [](const std::vector<float>& a) {
        CheckCount(a, 0, "rand_sign");
        return Opal::RandSign();
    };
    t["srand"] = [](const std::vector<float>& a) {
        if (a.size() > 1)
            throw ParserError(ParserError::InvalidParameterCount, "srand", kNoFormula, -1);
        if (a.empty())
            Opal::SeedRandFromTime();
        else
            Opal::SeedRand(static_cast<int>(ToSeed(a[0])));
        // A float holds whole numbers exactly only up to 16777216, so a larger seed may come back
        // rounded.
        return static_cast<float>(static_cast<uint32_t>(Opal::GetRandSeed()));
    };
    return t;
}

// The program-wide compiled-formula cache. Lookups of known texts share the
// lock; a miss compiles under the exclusive lock.
struct FormulaCache {
    std::shared_mutex lock;
    // Entries never change once stored; evaluation holds its own reference,
    // so emptying a full cache cannot pull a formula from under a reader.
    std::unordered_map<std::string, std::shared_ptr<const CompiledFormula>> formulas;
    std::size_t bytes = 0;  // text and token bytes held, roughly
    // Counts the times the cache was emptied; each thread's own table below
    // starts over when it sees a new count, so it never outgrows this one.
    std::atomic<uint64_t> generation{0};
};

FormulaCache& Cache()
{
    static FormulaCache* cache = new FormulaCache;  // outlives every static user
    return *cache;
}

std::shared_ptr<const CompiledFormula> FindOrCompileShared(std::string_view text)
{
    FormulaCache& cache = Cache();
    const std::string key(text);
    {
        std::shared_lock<std::shared_mutex> shared(cache.lock);
        const auto it = cache.formulas.find(key);
        if (it != cache.formulas.end())
            return it->second;
    }
    // A shared lock cannot be upgraded, so it is released first. Another thread may store the same
    // text in between, hence the second lookup.
    std::unique_lock<std::shared_mutex> exclusive(cache.lock);
    auto it = cache.formulas.find(key);
    if (it == cache.formulas.end()) {
        // Text that fails to compile gives an empty formula, which is stored like any other, so
        // its error is not logged again on each use.
        auto compiled = std::make_shared<const CompiledFormula>(ScriptBox::Compile(key));
        const std::size_t bytes = key.size() + compiled->size() * sizeof(Token);
        // The cache is emptied as a whole when either limit would be passed. The new formula is
        // stored afterwards in any case, even when it is larger than the byte limit by itself.
        if (cache.formulas.size() >= ScriptBox::kMaxCachedFormulas ||
            cache.bytes + bytes > ScriptBox::kMaxCachedBytes) {
            cache.formulas.clear();
            cache.bytes = 0;
            // Pairs with the acquire load in FindOrCompile, where each thread notices the new
            // count.
            cache.generation.fetch_add(1, std::memory_order_release);
        }
        cache.bytes += bytes;
        it = cache.formulas.emplace(key, std::move(compiled)).first;
    }
    return it->second;
}

// With a transparent hash and equality the table can be searched by string_view, so a hit builds
// no std::string. The standard guarantees that both types hash alike for equal text.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Each thread's own table of the formulas it has looked up: a hit takes no
// lock and touches no count shared with other threads, so threads
// evaluating at once do not slow each other down.
struct ThreadFormulas {
    uint64_t generation = 0;
    std::unordered_map<std::string, std::shared_ptr<const CompiledFormula>, TextHash, std::equal_to<>> formulas;
    // Evaluations running on this thread (formulas can evaluate formulas
    // through resolvers); the table is only emptied when none is, so the
    // formula a running evaluation reads stays alive.
    int evaluating = 0;
};

thread_local ThreadFormulas t_formulas;

// The returned reference lasts until this thread's table is emptied, so a caller must open an
// EvaluatingScope before anything can look up another formula on this thread.
const CompiledFormula& FindOrCompile(std::string_view text)
{
    ThreadFormulas& mine = t_formulas;
    const uint64_t generation = Cache().generation.load(std::memory_order_acquire);
    // During a nested evaluation the table may stay behind the count and grow past the limit; the
    // next lookup outside any evaluation catches up.
    if (mine.evaluating == 0 &&
        (mine.generation != generation || mine.formulas.size() >= ScriptBox::kMaxCachedFormulas)) {
        mine.formulas.clear();
        mine.generation = generation;
    }
    const auto it = mine.formulas.find(text);
    if (it != mine.formulas.end())
        return *it->second;
    return *mine.formulas.emplace(std::string(text), FindOrCompileShared(text)).first->second;
}

// Marks an evaluation running on this thread for its lifetime.
class EvaluatingScope {
public:
    EvaluatingScope() { ++t_formulas.evaluating; }
    // Being a destructor, this also lowers the count when an exception leaves the evaluation;
    // otherwise the table would never be emptied again.
    ~EvaluatingScope() { --t_formulas.evaluating; }
    EvaluatingScope(const EvaluatingScope&) = delete;
    EvaluatingScope& operator=(const EvaluatingScope&) = delete;
};

}  // namespace

ScriptBox::ScriptBox()
{
    // The built-ins are made once, and each box takes a copy, so changing one box's functions
    // leaves the others alone.
    static const FormulaParser::FunctionTable builtIns = MakeBuiltIns();
    functions = builtIns;
}

ScriptBox::ScriptBox(const ScriptBox& other) : variables(other.variables), functions(other.functions)
{
    // The other box's iterators point into its own map, so the list is rebuilt from this one. The
    // addresses are copied, so both boxes then read and write the same caller floats.
    CollectBound();
}

ScriptBox& ScriptBox::operator=(const ScriptBox& other)
{
    if (this != &other) {
        variables = other.variables;
        functions = other.functions;
        CollectBound();
    }
    return *this;
}

ScriptBox::ScriptBox(ScriptBox&& other) : variables(std::move(other.variables)), functions(std::move(other.functions))
{
    CollectBound();
    // Its iterators now refer to entries that belong to this box, so keeping them would let the
    // emptied box reach into this one.
    other.bound.clear();
}

ScriptBox& ScriptBox::operator=(ScriptBox&& other)
{
    if (this != &other) {
        variables = std::move(other.variables);
        functions = std::move(other.functions);
        CollectBound();
        other.bound.clear();
    }
    return *this;
}

// Walking the map gives the entries in order of name, the order NoteBound's binary search depends
// on.
void ScriptBox::CollectBound()
{
    bound.clear();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        if (it->second.address)
            bound.push_back(it);
}

void ScriptBox::NoteBound(FormulaParser::VariableTable::iterator entry)
{
    const auto at = std::lower_bound(bound.begin(), bound.end(), entry,
                                     [](const auto& a, const auto& b) { return a->first < b->first; });
    // Binding a name again finds its entry already listed, so the list has no duplicates.
    if (at == bound.end() || *at != entry)
        bound.insert(at, entry);
}

void ScriptBox::SetVariable(const std::string& name, float value)
{
    // This also ends a binding. The entry may stay in the list with a null address, which is why
    // Run checks the address of each entry.
    variables[name] = Variable{value, nullptr};
}

void ScriptBox::BindVariable(const std::string& name, float* address)
{
    const auto entry = variables.try_emplace(name).first;
    // The float is read at once, so the variable has a value before the first run. Run uses the
    // address each time, so it must stay valid until the variable is set, rebound or removed. A
    // null address leaves an unbound variable of value 0.
    entry->second = Variable{address ? *address : 0.0f, address};
    if (address)
        NoteBound(entry);
}

bool ScriptBox::RemoveVariable(const std::string& name)
{
    const auto entry = variables.find(name);
    if (entry == variables.end())
        return false;
    // The list goes first: erasing the map entry invalidates the iterator, which could then no
    // longer be compared.
    std::erase(bound, entry);
    variables.erase(entry);
    return true;
}

ScriptBox::Variable* ScriptBox::FindVariable(const std::string& name)
{
    const auto it = variables.find(name);
    // Map entries do not move when others are added, so the pointer holds until this variable is
    // removed or the whole table is replaced.
    return it == variables.end() ? nullptr : &it->second;
}

float ScriptBox::Evaluate(std::string_view text, Opal::FormulaVariableResolver resolver, void* resolverContext,
                          Opal::FormulaFunctionResolver functionResolver, void* functionContext)
{
    if (text.empty())
        return 0.0f;
    const CompiledFormula& compiled = FindOrCompile(text);
    // Opened before evaluation starts, since resolvers may evaluate other formulas and their
    // lookups must not empty the table `compiled` lives in.
    EvaluatingScope scope;
    return EvaluateCompiled(compiled, resolver, resolverContext, functionResolver, functionContext);
}

CompiledFormula ScriptBox::CompileCached(const std::string& text)
{
    // The caller gets a copy of its own, which later emptying of the cache cannot affect.
    return *FindOrCompileShared(text);
}

std::size_t ScriptBox::GetCacheSize()
{
    FormulaCache& cache = Cache();
    std::shared_lock<std::shared_mutex> shared(cache.lock);
    return cache.formulas.size();
}

CompiledFormula ScriptBox::Compile(const std::string& text)
{
    FormulaParser parser(text);
    try {
        return parser.Compile();
    } catch (const ParserError& error) {
        LogError(error);
        // An empty queue stands for failure: EvaluateCompiled turns it into 0 and TryEvaluate into
        // false.
        return CompiledFormula();
    }
}

float ScriptBox::EvaluateCompiled(const CompiledFormula& compiled, Opal::FormulaVariableResolver resolver,
                                  void* resolverContext, Opal::FormulaFunctionResolver functionResolver,
                                  void* functionContext)
{
    float result = 0.0f;
    if (!compiled.empty())
        (void)Run(compiled, result, resolver, resolverContext, functionResolver, functionContext);
    return result;
}

bool ScriptBox::TryEvaluate(std::string_view text, float& result)
{
    // Set first, so the early returns also leave a defined result.
    result = 0.0f;
    if (text.empty())
        return false;
    // A text that does not compile is cached as an empty formula, after the
    // compiler's log line.
    const CompiledFormula& compiled = FindOrCompile(text);
    if (compiled.empty())
        return false;
    EvaluatingScope scope;
    return Run(compiled, result, nullptr, nullptr, nullptr, nullptr);
}

bool ScriptBox::Run(const CompiledFormula& compiled, float& result, Opal::FormulaVariableResolver resolver,
                    void* resolverContext, Opal::FormulaFunctionResolver functionResolver, void* functionContext)
{
    // A fresh parser for each run keeps nested evaluations from overwriting each other's read
    // position and depth.
    FormulaParser parser;
    parser.SetVariableTable(&variables);
    parser.SetVariableResolver(resolver, resolverContext);
    parser.SetFunctionResolver(functionResolver, functionContext);
    parser.SetFunctionTable(&functions);
    // Entries never bound have no address: the list holds all the others.
    for (const auto entry : bound) {
        if (entry->second.address)
            entry->second.value = *entry->second.address;
    }
    try {
        result = parser.Evaluate(compiled);
        // Reached only when evaluation succeeded, so after a ParserError the caller's floats are
        // not written. Each bound float is written back, whether assigned or not, so a change a
        // resolver made to it directly during the run is overwritten.
        for (const auto entry : bound) {
            if (entry->second.address)
                *entry->second.address = entry->second.value;
        }
        return true;
    } catch (const ParserError& error) {
        LogError(error);
        result = 0.0f;
        return false;
    }
}

void ScriptBox::LogError(const ParserError& error)
{
    KLog::print("ScriptBox: ERROR : Expression: '%s' Message: '%s' Token: '%s'", error.expression.c_str(),
                error.message.c_str(), error.token.c_str());
}
