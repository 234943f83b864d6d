/*
 * Reads a text command and an optional object name from a document element and delivers the
 * command once, when the mutator starts. Parsing fills the two strings; starting turns the name
 * into an object, then climbs from there through the parents until one implements the listener
 * interface. A listener set beforehand skips that climb.
 */
#include "sources/opal/Animation/mutators/script/MutatorScript.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorSearch.h"

namespace OpalAnimation {

namespace {

// The first text or CDATA child of the element; false when it has none.
bool ReadContent(const Opal::DOMNodeIterator& node, std::string& into)
{
    if (!node.HasChildren())
        return false;
    for (const Opal::DOMNodeIterator& c : Opal::Children(node)) {
        if (c.GetType() == Opal::DOMNODE_TEXT) {
            into = c.TextIsDecoded() ? c.GetText() : Opal::DecodeXmlEntities(c.GetText());
            return true;
        }
        if (c.GetType() == Opal::DOMNODE_CDATA) {
            const Opal::DOMBytes bytes = c.GetCDATA();
            into = KString::fromBuffer(bytes.data(), bytes.size());
            return true;
        }
    }
    return false;
}

}  // namespace

bool MutatorScript::Start()
{
    // With a fixed listener the object may stay null and the command is still delivered; without
    // one, a null object ends the search before it begins.
    DisplayObject* object = targetName.empty() ? target : FindObjectUpward(target, targetName);
    MutatorScriptListener* receiver = listener;
    for (DisplayObject* o = object; receiver == nullptr && o != nullptr; o = o->GetParent())
        receiver = dynamic_cast<MutatorScriptListener*>(o);
    if (receiver == nullptr || (listener == nullptr && object == nullptr))
        return false;
    receiver->RunScript(KString(script), object);
    return false;
}

void MutatorScript::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Mutator::ParseDOM(node, library);
    ReadMutatorAttributes(node, {{"script", &script}, {"target", &targetName}});
    // Must follow the attributes, so that element content replaces them. Without text or CDATA,
    // the attribute's value stays.
    ReadContent(node, script);
}

void MutatorScript::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("runScript");
    // A command read from element content is written back as an attribute.
    writer->WriteAttribute("script", KString(script));
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    writer->StopElement();
}

}  // namespace OpalAnimation
