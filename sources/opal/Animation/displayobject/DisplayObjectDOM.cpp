// Reading and writing the document element of a display object.

#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/properties/PropertiesWriter.h"

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// How deep the display-object elements being read on this thread are nested.
class NestingScope {
public:
    NestingScope() { ++Depth(); }
    ~NestingScope() { --Depth(); }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    static bool TooDeep() { return Depth() > DisplayObject::kMaxNesting; }

private:
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
};

}  // namespace

// Reads the state's attributes first, then the child elements, then the attributes that belong to
// the display object itself. Children recurse through ReadDisplayObject, which calls ParseDOM on
// the object it made.
void DisplayObject::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DisplayObjectState::ParseDOM(node, library);
    SetDirty();
    if (!node.IsValid())
        return;
    // Counts this element until the function returns. The outermost element makes the depth 1, so
    // an element at depth kMaxNesting + 1 is still read and its own display-object children are
    // skipped.
    const NestingScope nesting;
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString elementName = e.GetName();
        if (NameIs(elementName, "properties")) {
            Opal::PropertiesParser parser(GetProperties());
            (void)parser.ParseDOM(e);
        } else if (NameIs(elementName, "mutators")) {
            ParseMutators(e, library);
        } else if (NestingScope::TooDeep()) {
            Opal::LogPrintf(
                "ERROR: OpalAnimation::DisplayObject::ParseDOM: '%s' is nested deeper than %d elements "
                "and is skipped",
                elementName.c_str(), kMaxNesting);
        } else if (std::unique_ptr<DisplayObject> child = ReadDisplayObject(e, library)) {
            // The child is fully parsed by now, so its z_order is known when the list puts it into
            // drawing order.
            AddChild(std::move(child));
        }
    }
    ParseNodeAttributes(node);
}

void DisplayObject::ParseMutators(const Opal::DOMNodeIterator& element, Opal::ObjectLibrary* library)
{
    for (const Opal::DOMNodeIterator& e : Opal::Children(element)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        std::unique_ptr<Mutator> mutator = CreateMutator(e.GetName());
        if (!mutator)
            continue;
        // Parsed before the hand-over, because the pointer is empty once it has been moved into
        // the manager. Without a manager the mutator is deleted at the end of this round.
        mutator->ParseDOM(e, library);
        if (MutatorManager* m = GetMutatorManager())
            m->Add(this, std::move(mutator), MutatorManager::kAppend);
    }
}

void DisplayObject::ParseNodeAttributes(const Opal::DOMNodeIterator& node)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "tags")) {
            std::vector<std::string> pieces;
            Opal::SplitString(a.GetValue(), pieces, ",; ");
            for (const std::string& t : pieces)
                tags.insert(t);
        } else if (NameIs(attributeName, "layout")) {
            // A layout adds to what the object already has: "b" read onto "a" gives "a;b". The
            // layoutnew attribute replaces it instead, so the order of the two in the element
            // matters.
            if (!layout.empty())
                layout += ";";
            layout += a.GetValue();
        } else if (NameIs(attributeName, "layoutnew")) {
            layout = a.GetValue();
        } else if (NameIs(attributeName, "alwaysdirty")) {
            // A false value changes nothing: the attribute can switch the state on but not off.
            // The same holds for paused.
            if (a.AsBool(false))
                SetAlwaysDirty(true);
        } else if (NameIs(attributeName, "paused")) {
            if (a.AsBool(false))
                SetPaused(true);
        }
    }
}

// Writes one element named by the type, so that ReadDisplayObject can find the class again. The
// class's own data comes first, then the common attributes and properties, then the children,
// nested before the element is closed.
void DisplayObject::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    const KString type = GetTypeName();
    writer->StartElement(type.c_str());
    WriteOwnDOM(writer);
    WriteCommonDOM(writer, nameKey);
    WriteChildrenDOM(writer);
    writer->StopElement();
}

void DisplayObject::WriteOwnDOM(Opal::DOMWriter*) {}

void DisplayObject::WriteCommonDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    // The base call checks for a null writer itself, so it may stand before the check here.
    DisplayObjectState::WriteDOM(writer, nameKey);
    if (writer == nullptr)
        return;
    if (!tags.empty())
        writer->WriteAttribute("tags", GetTagsString());
    if (!layout.empty())
        writer->WriteAttribute("layout", layout);
    if (properties) {
        Opal::PropertiesWriter propertiesWriter(properties.get());
        // A failure is logged and the writing goes on with the children.
        if (!propertiesWriter.WriteDOM(writer))
            Opal::LogPrintf("ERROR: OpalAnimation::DisplayObject::WriteDOM: properties of '%s' not written",
                            name.c_str());
    }
}

void DisplayObject::WriteChildrenDOM(Opal::DOMWriter* writer)
{
    // Keeps the list still while it is indexed: a change requested from a child's WriteDOM is
    // queued instead of shifting the entries.
    IterationScope walk(*this);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            c->WriteDOM(writer, "name");
}

}  // namespace OpalAnimation
