// An arbitrary XML document read as a library of mutator lists (every
// "MutatorList" element below the root, by its `name`), the lists handed in
// document order to the objects of a small tree, then the tree run for 500
// logic steps and each list written back. Lists may name each other, clear,
// delete and re-add themselves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/opal/TestObjectLibrary.h"

namespace {

constexpr int kSteps = 500;
constexpr float kStep = 0.05f;

OpalAnimation::DisplayObject* AddNamed(OpalAnimation::DisplayObject* parent, const char* name)
{
    auto* child = new OpalAnimation::DisplayObject();
    child->SetName(name);
    child->SetWidth(100.0f);
    child->SetHeight(50.0f);
    parent->AddChild(child, true);
    return child;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (OpalAnimation::RegisterAnimationMutators(), true);
    (void)registered;

    std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data, size, Opal::DOMDOC_XML));
    if (!doc)
        return 0;
    testsupport::TestObjectLibrary library;
    std::vector<KString> names;
    const Opal::DOMNodeIterator root = doc->GetRoot();
    const Opal::DOMNodeIterator top = root.ChildrenBegin();
    if (!top.HasImpl())
        return 0;
    for (const Opal::DOMNodeIterator& e : Opal::Children(top)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT || e.GetName() != "MutatorList")
            continue;
        const KString name = e.FindAttribute("name").GetString();
        // Read once; the library hands out deep copies, as the resource
        // library does.
        auto prototype = std::make_shared<OpalAnimation::MutatorList>();
        prototype->ParseDOM(e, &library);
        library.objects[name] = [prototype] { return std::unique_ptr<Opal::LibraryObject>(prototype->Clone(true)); };
        names.push_back(name);
    }

    {
        OpalAnimation::DisplayObject tree;
        tree.SetName("root");
        OpalAnimation::DisplayObject* a = AddNamed(&tree, "a");
        OpalAnimation::DisplayObject* objects[] = {AddNamed(a, "b"), AddNamed(a, "c"), a, AddNamed(&tree, "d")};
        // Objects may be deleted by the lists: hold them weakly.
        std::vector<OpalAnimation::DisplayObject::WeakRef> targets;
        for (OpalAnimation::DisplayObject* o : objects)
            targets.push_back(o->GetWeakRef());
        for (std::size_t i = 0; i < names.size(); ++i)
            if (auto target = targets[i % targets.size()].lock())
                (void)target->AddMutatorListByName(names[i], &library, i % 2 == 1);
        for (int step = 0; step < kSteps; ++step)
            tree.Update(kStep);
        tree.ClearMutators(true);
    }

    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    for (const KString& name : names)
        if (std::unique_ptr<Opal::LibraryObject> copy = library.CloneLibObject(name, true))
            static_cast<OpalAnimation::MutatorList*>(copy.get())->WriteDOM(writer.get(), "name");
    writer->Flush();
    return 0;
}
