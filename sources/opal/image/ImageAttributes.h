#pragma once

// Walking the attributes of a description element.

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

namespace Opal {

// Calls fn(attribute, name) for every attribute of the element, in order.
template <typename Fn>
void ForEachAttribute(const DOMNodeIterator& element, Fn&& fn)
{
    for (const DOMAttributeIterator& it : Attributes(element))
        fn(it, it.GetName());
}

// Key names compared with UTF-8 case folding.
inline bool KeyIs(const KString& name, const char* key)
{
    return KString::compareNoCase(name.c_str(), key) == 0;
}

}  // namespace Opal
