// Document reading: our model over pugixml against pugixml alone, and the
// xjsn and UBJ forms against our XML form, on one generated ~5 MB layout.
// BM_XmlParseAndWalk_Ratio times ours and pugixml in the same run and
// reports the ratios; BM_UbjAgainstXml_Ratio does the same for the UBJ form
// against our XML form. Each ratio is given in wall-clock time and, as
// "cpu:...", in the thread's CPU time, which a loaded machine moves less.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "sources/opal/buffer/Buffer.h"
#include "bench/support/ThreadCpuClock.h"
#include "sources/opal/document/DOM.h"

namespace {

// A layout of nested groups of display objects, written through one writer.
void WriteLayout(Opal::DOMWriter& w)
{
    w.StartElement("Layout");
    w.WriteAttribute("name", "generated");
    for (int g = 0; g < 5000; ++g) {
        w.StartElement("Group");
        KString group = "group";
        group += std::to_string(g);
        w.WriteAttribute("id", group);
        w.WriteAttribute("x", g % 1024);
        w.WriteAttribute("alpha", 0.75f);
        for (int s = 0; s < 8; ++s) {
            w.StartElement("Sprite");
            KString sprite = "sprite";
            sprite += std::to_string(s);
            w.WriteAttribute("id", sprite);
            w.WriteAttribute("image", "images/bricks/brick_red");
            w.WriteAttribute("x", "center-width_half");
            w.WriteAttribute("y", s * 16);
            w.WriteAttribute("visible", true);
            w.StopElement();
        }
        w.StartElement("Label");
        w.WriteAttribute("font", "big");
        w.WriteText("Level complete");
        if (!w.TextClosesElement())
            w.StopElement();
        w.StopElement();
    }
    w.StopElement();
    w.Flush();
}

const std::string& Layout(int kind)
{
    static std::string forms[3];
    if (forms[kind].empty()) {
        std::unique_ptr<Opal::DOMWriter> w(Opal::CreateDOMWriter(kind));
        WriteLayout(*w);
        Opal::Buffer& b = w->GetBuffer();
        forms[kind].assign(reinterpret_cast<const char*>(b.GetData()), static_cast<size_t>(b.GetDataSize()));
    }
    return forms[kind];
}

// Visits every node and attribute the way loaders do; returns a count so the
// walk cannot be optimised away.
size_t Walk(const Opal::DOMNodeIterator& node)
{
    size_t n = 0;
    for (const Opal::DOMNodeIterator& it : Opal::Children(node)) {
        n += it.GetName().size();
        if (it.GetType() == Opal::DOMNODE_TEXT)
            n += it.GetText().size();
        const Opal::DOMAttributeIterator attrEnd = it.AttributesEnd();
        for (Opal::DOMAttributeIterator a = it.AttributesBegin(); a != attrEnd; ++a) {
            n += a.GetName().size() + a.GetString().size();
        }
        n += Walk(it);
    }
    return n;
}

void ParseAndWalk(benchmark::State& state, int kind)
{
    const std::string& text = Layout(kind);
    for (auto _ : state) {
        std::unique_ptr<Opal::DOMDoc> doc(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), kind));
        benchmark::DoNotOptimize(Walk(doc->GetRoot()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

// The reference: pugixml parsing the same XML text, no walk.
void BM_PugixmlParse(benchmark::State& state)
{
    const std::string& text = Layout(Opal::DOMDOC_XML);
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// pugixml's own walk over the same nodes and strings (names and values
// measured, not copied): the least any walk over its tree can cost.
size_t WalkPugixml(pugi::xml_node node)
{
    size_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        n += std::strlen(child.name());
        if (child.type() == pugi::node_pcdata)
            n += std::strlen(child.value());
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
            n += std::strlen(a.name()) + std::strlen(a.value());
        }
        n += WalkPugixml(child);
    }
    return n;
}

using Clock = std::chrono::steady_clock;

template <class Duration>
double Ratio(Duration ours, Duration reference)
{
    return reference.count() > 0 ? static_cast<double>(ours.count()) / static_cast<double>(reference.count()) : 0.0;
}

// Ours (parse + full walk) and pugixml (parse alone; parse + its own walk)
// on the same bytes in each iteration, so that a loaded machine moves all
// three alike. "ours/pugixml" is the figure the goal is set on.
void BM_XmlParseAndWalk_Ratio(benchmark::State& state)
{
    const std::string& text = Layout(Opal::DOMDOC_XML);
    Clock::duration ours{}, parse{}, parseWalk{};
    ThreadCpuClock::duration oursCpu{}, parseCpu{}, parseWalkCpu{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto c0 = ThreadCpuClock::now();
        {
            std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(
                reinterpret_cast<const unsigned char*>(text.data()), text.size(), Opal::DOMDOC_XML));
            benchmark::DoNotOptimize(Walk(doc->GetRoot()));
        }
        const auto t1 = Clock::now();
        const auto c1 = ThreadCpuClock::now();
        {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
        }
        const auto t2 = Clock::now();
        const auto c2 = ThreadCpuClock::now();
        {
            pugi::xml_document doc;
            doc.load_buffer(text.data(), text.size());
            benchmark::DoNotOptimize(WalkPugixml(doc));
        }
        const auto t3 = Clock::now();
        const auto c3 = ThreadCpuClock::now();
        ours += t1 - t0;
        parse += t2 - t1;
        parseWalk += t3 - t2;
        oursCpu += c1 - c0;
        parseCpu += c2 - c1;
        parseWalkCpu += c3 - c2;
    }
    state.counters["ours/pugixml"] = Ratio(ours, parse);
    state.counters["ours/pugixml_walk"] = Ratio(ours, parseWalk);
    state.counters["cpu:ours/pugixml"] = Ratio(oursCpu, parseCpu);
    state.counters["cpu:ours/pugixml_walk"] = Ratio(oursCpu, parseWalkCpu);
}

// Parse + walk of `kind` and of our XML form of the same layout in each
// iteration: "<kind>/xml" is the figure the binary form's goal is set on.
void FormAgainstXml(benchmark::State& state, int kind, const char* counter)
{
    const std::string& xml = Layout(Opal::DOMDOC_XML);
    const std::string& text = Layout(kind);
    auto parseAndWalk = [](const std::string& bytes, int type) {
        std::unique_ptr<Opal::DOMDoc> doc(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), type));
        benchmark::DoNotOptimize(Walk(doc->GetRoot()));
    };
    Clock::duration ours{}, reference{};
    ThreadCpuClock::duration oursCpu{}, referenceCpu{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto c0 = ThreadCpuClock::now();
        parseAndWalk(text, kind);
        const auto t1 = Clock::now();
        const auto c1 = ThreadCpuClock::now();
        parseAndWalk(xml, Opal::DOMDOC_XML);
        const auto t2 = Clock::now();
        const auto c2 = ThreadCpuClock::now();
        ours += t1 - t0;
        reference += t2 - t1;
        oursCpu += c1 - c0;
        referenceCpu += c2 - c1;
    }
    state.counters[counter] = Ratio(ours, reference);
    state.counters[std::string("cpu:") + counter] = Ratio(oursCpu, referenceCpu);
}

void BM_UbjAgainstXml_Ratio(benchmark::State& state)
{
    FormAgainstXml(state, Opal::DOMDOC_UBJ, "ubj/xml");
}

void BM_XmlParseAndWalk(benchmark::State& state)
{
    ParseAndWalk(state, Opal::DOMDOC_XML);
}
void BM_XjsnParseAndWalk(benchmark::State& state)
{
    ParseAndWalk(state, Opal::DOMDOC_XJSN);
}
void BM_UbjParseAndWalk(benchmark::State& state)
{
    ParseAndWalk(state, Opal::DOMDOC_UBJ);
}

}  // namespace

BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParseAndWalk_Ratio)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_XjsnParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UbjParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UbjAgainstXml_Ratio)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
