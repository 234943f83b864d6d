#pragma once

// How the layout tools read their attributes: every attribute in document
// order, names compared without regard to case, list values split on any of
// a set of separators with empty pieces dropped.

#include <string>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

inline bool AttributeIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

template <class F>
void ForEachAttributeOf(const Opal::DOMNodeIterator& node, F&& visit)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        visit(a.GetName(), a);
}

inline std::vector<std::string> SplitList(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of(separators, start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}
