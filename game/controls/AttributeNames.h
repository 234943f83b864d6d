#pragma once

// How the game's controls read their own attributes: every attribute of the
// element in document order, names compared without regard to case.

#include <utility>

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

inline bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

template <class F>
void ForEachAttribute(const Opal::DOMNodeIterator& node, F&& visit)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        visit(a.GetName(), a);
}
