// Costs of display-object trees (fan-out 8 unless said otherwise):
// - Update over 1k and 10k objects against a flat loop calling the same
//   per-object work (OnUpdate) on the same objects (goal: ratio <= 3);
// - world transforms of every leaf after the root moved, against products
//   of the same local matrices computed by hand (goal: ratio <= 1.5);
// - InitAll of a 1k-object tree of depth 6 whose every node has a layout:
//   layout evaluations per object and time per evaluation, against the same
//   statement evaluated through a script box alone (goal: ratio <= 2);
// - heap allocations per frame of Update + Render of a static 1k tree after
//   warm-up (goal zero).
// - reading a layout of 1k, 4k and 20k siblings (a 660 KB document at 20k)
//   against parsing the same bytes into a document alone (goal: 20k siblings
//   read in under 0.2 s; the read grows linearly, so the ratio stays flat).
// Heap allocations are counted by replacing the global operator new; the
// count is only meaningful in a build without sanitizers.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "bench/support/AllocationCount.h"

namespace {

using OpalAnimation::DisplayObject;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A node with a little work of its own, so both sides of the update ratio
// do the same per-object work.
class Node : public DisplayObject {
public:
    void OnUpdate(float dt) override { work += dt; }
    void EvaluateLayout(bool recursive) override
    {
        if (GetParent() != nullptr && !GetLayout().empty())
            ++s_evaluations;
        DisplayObject::EvaluateLayout(recursive);
    }
    float work = 0.0f;
    static long s_evaluations;
};
long Node::s_evaluations = 0;

struct Tree {
    std::unique_ptr<Node> root;
    std::vector<Node*> all;     // breadth-first, root first
    std::vector<int> parentOf;  // index into `all`, -1 for the root
    std::vector<Node*> leaves;
};

// `count` nodes (root included), each parent taking `fanOut` children in
// breadth-first order; every node 10 x 10, moved 1 right and down from its
// parent, turned a little.
Tree BuildTree(int count, int fanOut, const char* layout = nullptr)
{
    Tree t;
    t.root = std::make_unique<Node>();
    t.root->SetWidth(1024);
    t.root->SetHeight(768);
    t.all.push_back(t.root.get());
    t.parentOf.push_back(-1);
    for (int i = 1; i < count; ++i) {
        const int p = (i - 1) / fanOut;
        auto* n = new Node;
        n->SetX(1.0f);
        n->SetY(1.0f);
        n->SetWidth(10.0f);
        n->SetHeight(10.0f);
        n->SetRotation(0.01f);
        if (layout != nullptr)
            n->SetLayout(layout);
        t.all[static_cast<std::size_t>(p)]->AddChild(n, true);
        t.all.push_back(n);
        t.parentOf.push_back(p);
    }
    for (Node* n : t.all)
        if (n->GetChildCount() == 0)
            t.leaves.push_back(n);
    return t;
}

void BM_UpdateVsFlatLoop(benchmark::State& state)
{
    Tree t = BuildTree(static_cast<int>(state.range(0)), 8);
    double ours = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        t.root->Update(0.01f);
        const auto t1 = Clock::now();
        for (Node* n : t.all)
            n->OnUpdate(0.01f);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    state.counters["time_ratio"] = ours / reference;
    state.counters["ns_per_object"] = ours * 1e9 / (static_cast<double>(state.iterations()) * t.all.size());
}
BENCHMARK(BM_UpdateVsFlatLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LeafWorldTransformsAfterRootMoves(benchmark::State& state)
{
    Tree t = BuildTree(1000, 8);
    std::vector<Opal::Transform> locals;
    for (Node* n : t.all)
        locals.push_back(n->GetLocalTransform());
    std::vector<Opal::Transform> worlds(t.all.size());
    double ours = 0.0;
    double reference = 0.0;
    float x = 0.0f;
    float sink = 0.0f;
    for (auto _ : state) {
        x += 1.0f;
        const auto t0 = Clock::now();
        t.root->SetX(x);
        for (Node* leaf : t.leaves)
            sink += leaf->GetWorldTransform().GetMatrix().m[12];
        const auto t1 = Clock::now();
        locals[0] = t.root->GetLocalTransform();
        worlds[0] = locals[0];
        for (std::size_t i = 1; i < t.all.size(); ++i)
            worlds[i] = locals[i] * worlds[static_cast<std::size_t>(t.parentOf[i])];
        for (std::size_t i = 0; i < t.all.size(); ++i)
            if (t.all[i]->GetChildCount() == 0)
                sink += worlds[i].GetMatrix().m[12];
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["time_ratio"] = ours / reference;
    state.counters["leaves"] = static_cast<double>(t.leaves.size());
}
BENCHMARK(BM_LeafWorldTransformsAfterRootMoves)->Unit(benchmark::kMicrosecond);

void BM_InitAllWithLayouts(benchmark::State& state)
{
    const char* layout = "x=x+1";
    double ours = 0.0;
    double reference = 0.0;
    long evaluations = 0;
    std::size_t objects = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // Fan-out 3: 1093 nodes in 7 levels (the root and 6 below it).
        Tree t = BuildTree(1093, 3, layout);
        objects = t.all.size();
        Node::s_evaluations = 0;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        t.root->InitAll();
        const auto t1 = Clock::now();
        evaluations += Node::s_evaluations;
        ScriptBox box;
        float value = 0.0f;
        box.BindVariable("x", &value);
        for (long k = 0; k < Node::s_evaluations; ++k)
            box.Evaluate(layout);
        sink += value;
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["evaluations_per_object"] =
        static_cast<double>(evaluations) / (static_cast<double>(state.iterations()) * objects);
    state.counters["ns_per_evaluation"] = ours * 1e9 / static_cast<double>(evaluations);
    state.counters["time_ratio"] = ours / reference;
}
BENCHMARK(BM_InitAllWithLayouts)->Unit(benchmark::kMillisecond);

void BM_AllocationsPerFrame(benchmark::State& state)
{
    testsupport::TestAppServices app;
    app.window = false;
    Opal::SetAppServices(&app);
    {
        Tree t = BuildTree(1000, 8);
        t.all[3]->SetClipChildren(true);
        t.all[5]->SetAlpha(0.5f);
        t.all[7]->SetHighlight(0.5f);
        Opal::Graphics graphics(true);
        for (int k = 0; k < 5; ++k) {
            t.root->Update(0.01f);
            t.root->Render(&graphics);
        }
        const long before = AllocationCount();
        for (auto _ : state) {
            t.root->Update(0.01f);
            t.root->Render(&graphics);
        }
        state.counters["allocs_per_frame"] =
            static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    }
    Opal::SetAppServices(nullptr);
}
BENCHMARK(BM_AllocationsPerFrame)->Unit(benchmark::kMicrosecond);

void BM_ReadManySiblings(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string xml = "<DisplayObject name='root'>";
    for (int i = 0; i < count; ++i)
        xml += "<DisplayObject name='child" + std::to_string(i) + "' x='" + std::to_string(i % 97) +
               "' y='12' width='40' height='30'/>";
    xml += "</DisplayObject>";
    const auto* bytes = reinterpret_cast<const unsigned char*>(xml.data());
    double ours = 0.0;
    double reference = 0.0;
    std::size_t children = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<DisplayObject> root = OpalAnimation::ReadDisplayObjectBytes(bytes, xml.size(), 0, nullptr);
        const auto t1 = Clock::now();
        std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(bytes, xml.size(), Opal::DOMDOC_XML));
        benchmark::DoNotOptimize(doc.get());
        const auto t2 = Clock::now();
        children = root ? root->GetChildCount() : 0;
        ours += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    if (children != static_cast<std::size_t>(count))
        state.SkipWithError("not every sibling was read");
    const double iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["read_seconds"] = ours / iterations;
    state.counters["time_ratio"] = ours / reference;
    state.counters["document_kb"] = static_cast<double>(xml.size()) / 1024.0;
}
BENCHMARK(BM_ReadManySiblings)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
