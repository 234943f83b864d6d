#pragma once

// How the effects' display objects and mesh effects read their own
// attributes: every attribute of the element in document order, names
// compared without regard to case.

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

inline bool GfxNameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

template <class F>
void ForEachGfxAttribute(const Opal::DOMNodeIterator& node, F&& visit)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        visit(a.GetName(), a);
}
