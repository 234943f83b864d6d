// Reads every node and attribute of a parsed document, as loaders do.
#pragma once

#include "sources/opal/document/DOM.h"

// Goes depth first and reads only descendants: the node passed in is not read itself.
inline void WalkDocument(const Opal::DOMNodeIterator& node, int depth)
{
    // Bounds the recursion so deep nesting cannot exhaust the stack; depth 600 is still walked,
    // 601 returns.
    if (depth > 600)
        return;
    for (const Opal::DOMNodeIterator& it : Opal::Children(node)) {
        (void)it.GetName();
        (void)it.GetText();
        (void)it.GetCDATA();
        for (Opal::DOMAttributeIterator a = it.AttributesBegin(); a != it.AttributesEnd(); ++a) {
            (void)a.GetString();
            (void)a.AsInt(0);
            (void)a.AsUInt(0);
            (void)a.AsFloat(0);
            (void)a.AsDouble(0);
            (void)a.AsBool(false);
        }
        WalkDocument(it, depth + 1);
    }
}
