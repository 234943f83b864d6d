/*
 * Supplies the base behaviour that mutators fall back on and the single factory pointer through
 * which mutators and managers are created. ReadTags and ReadMutatorAttributes turn element
 * attributes into fields, while WriteDOM and WriteAttributes turn them back into an element. Until
 * SetMutatorFactory has installed a factory, both create functions return null, so it has to run
 * before mutators are read from documents.
 */
#include "sources/opal/Animation/mutators/Mutator.h"

#include <atomic>
#include <vector>

#include "engine/system/StringUtils.h"

namespace OpalAnimation {

namespace {
std::atomic<MutatorFactory*> g_factory{nullptr};
}

// The acquire load pairs with the release store in SetMutatorFactory, so a caller that sees the
// pointer also sees the factory fully built.
MutatorFactory* GetMutatorFactory()
{
    return g_factory.load(std::memory_order_acquire);
}

void SetMutatorFactory(MutatorFactory* factory)
{
    g_factory.store(factory, std::memory_order_release);
}

bool Mutator::Start()
{
    return target != nullptr;
}

int Mutator::Update(float)
{
    return kMutatorFinished;
}

void Mutator::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary*)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (a.GetName().compareNoCase("tags") == 0)
            ReadTags(a.GetValue(), tags);
}

void ReadMutatorAttributes(const Opal::DOMNodeIterator& node, std::initializer_list<MutatorAttribute> fields)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        for (const MutatorAttribute& field : fields) {
            if (key.compareNoCase(field.name) != 0)
                continue;
            if (field.text != nullptr)
                *field.text = a.GetValue();
            else
                *field.flag = a.AsBool(false);
            // The first table entry that matches takes the attribute; a second entry with the same
            // name would never be filled.
            break;
        }
    }
}

void Mutator::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement(GetTypeName().c_str());
    WriteAttributes(writer);
    writer->StopElement();
}

void Mutator::WriteAttributes(Opal::DOMWriter* writer) const
{
    if (writer == nullptr || tags.empty())
        return;
    // The set keeps its tags sorted, so tags read as "b,a" are written as "a;b", which ReadTags
    // splits again.
    std::string joined;
    for (const std::string& t : tags) {
        if (!joined.empty())
            joined += ';';
        joined += t;
    }
    writer->WriteAttribute("tags", KString(joined));
}

void ReadTags(const KString& value, MutatorTags& into)
{
    std::vector<std::string> pieces;
    Opal::SplitString(value, pieces, ",; ");
    // Adds to what the set already holds, so repeated calls merge tags instead of replacing them.
    into.insert(pieces.begin(), pieces.end());
}

std::unique_ptr<Mutator> CreateMutator(const KString& name)
{
    MutatorFactory* f = GetMutatorFactory();
    return f != nullptr ? f->CreateMutator(name) : nullptr;
}

std::unique_ptr<MutatorManager> CreateMutatorManager()
{
    MutatorFactory* f = GetMutatorFactory();
    return f != nullptr ? f->CreateManager() : nullptr;
}

}  // namespace OpalAnimation
