#pragma once

// Small layout documents for the tests: parse a text in one of the three
// forms, take its first element, and write a display object back to bytes.

#include <memory>
#include <string>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"

namespace displayobject_test {

inline std::unique_ptr<Opal::DOMDoc> ParseDoc(const std::string& text, int form = Opal::DOMDOC_XML)
{
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), form));
}

inline Opal::DOMNodeIterator FirstElement(Opal::DOMDoc& doc)
{
    const Opal::DOMNodeIterator root = doc.GetRoot();
    for (const Opal::DOMNodeIterator& e : Opal::Children(root))
        if (e.GetType() == Opal::DOMNODE_ELEMENT)
            return e;
    return {};
}

inline std::string BufferText(Opal::Buffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetData()), static_cast<std::size_t>(b.GetDataSize()));
}

// The object's whole element in form 0 XML, 1 xjsn or 2 UBJ.
inline std::string WriteObject(OpalAnimation::DisplayObject& object, int form)
{
    std::unique_ptr<Opal::DOMWriter> w(Opal::CreateDOMWriter(form));
    object.WriteDOM(w.get(), "name");
    w->Flush();
    return BufferText(w->GetBuffer());
}

}  // namespace displayobject_test
