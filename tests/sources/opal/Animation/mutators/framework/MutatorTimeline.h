#pragma once

// A fixture for mutator tests: one display object with this layer's mutator
// framework installed, mutators read from small documents, and a timeline
// driven in exact steps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/opal/ScriptedMutator.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace mutator_test {

using namespace OpalAnimation;

// An object whose timeline is driven in steps of a quarter second (exact in
// binary, so the frame on which a wait ends is exact).
class MutatorTimeline : public ::testing::Test {
protected:
    static constexpr float kStep = 0.25f;

    void SetUp() override { RegisterAnimationMutators(); }

    // The root of a document kept for the fixture's lifetime.
    Opal::DOMNodeIterator Document(const std::string& xml)
    {
        docs.emplace_back(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
        return docs.back()->GetRoot();
    }
    static Opal::DOMNodeIterator FirstElement(const Opal::DOMNodeIterator& root)
    {
        for (const Opal::DOMNodeIterator& e : Opal::Children(root))
            if (e.GetType() == Opal::DOMNODE_ELEMENT)
                return e;
        return Opal::DOMNodeIterator();
    }
    // The element of `xml`, read with the fixture's library.
    std::unique_ptr<Mutator> Parse(const std::string& xml)
    {
        const Opal::DOMNodeIterator e = FirstElement(Document(xml));
        if (!e.HasImpl())
            return nullptr;
        std::unique_ptr<Mutator> m = CreateMutator(e.GetName());
        if (m)
            m->ParseDOM(e, &library);
        return m;
    }
    // A library mutator list: `xml` is "<MutatorList>...</MutatorList>"; each
    // copy the library hands out is read afresh.
    void DefineList(const std::string& name, const std::string& xml)
    {
        const Opal::DOMNodeIterator top = FirstElement(Document(xml));
        library.objects[name.c_str()] = [this, top] {
            auto list = std::make_unique<MutatorList>();
            list->ParseDOM(top, &library);
            return std::unique_ptr<Opal::LibraryObject>(std::move(list));
        };
    }
    void Add(const std::string& xml) { object.AddMutator(Parse(xml), false); }
    void AddScripted(const std::string& name, std::vector<int> results)
    {
        object.AddMutator(std::make_unique<testsupport::ScriptedMutator>(name, &journal, std::move(results)), false);
    }
    // The number of the first step (1-based) in which `name` is started, or 0.
    int StepOfStart(const std::string& name, int steps)
    {
        for (int i = 1; i <= steps; ++i) {
            journal.clear();
            object.Update(kStep);
            for (const std::string& line : journal)
                if (line == "start " + name)
                    return i;
        }
        return 0;
    }
    std::string Written(const Mutator& m)
    {
        std::unique_ptr<Opal::DOMWriter> w(Opal::CreateDOMWriter(0));
        m.WriteDOM(w.get());
        w->Flush();
        Opal::Buffer& b = w->GetBuffer();
        return std::string(reinterpret_cast<const char*>(b.GetData()), static_cast<std::size_t>(b.GetDataSize()));
    }

    std::vector<std::unique_ptr<Opal::DOMDoc>> docs;
    testsupport::TestObjectLibrary library;
    testsupport::ScriptedMutator::Journal journal;
    DisplayObject object;
};

}  // namespace mutator_test
