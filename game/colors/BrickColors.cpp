/*
 * Turns a colour document into a list of matrices and answers lookups by colour number from a
 * table loaded once. ReadBrickColors parses any document handed to it and keeps no state;
 * GetBrickColors holds the shared table.
 */
#include "game/colors/BrickColors.h"

#include <memory>

#include "sources/opal/document/DOM.h"

std::vector<Opal::ColorMatrix> ReadBrickColors(Opal::DOMDoc* document)
{
    std::vector<Opal::ColorMatrix> table;
    if (!document)
        return table;
    const Opal::DOMNodeIterator root = document->GetRoot();
    const Opal::DOMNodeIterator first = root.ChildrenBegin();
    if (!first.IsValid() || first == root.ChildrenEnd() || first.GetName().compareNoCase("colors_sack") != 0)
        return table;
    for (const Opal::DOMNodeIterator& it : Opal::Children(first)) {
        // Other children are skipped without taking a place, so only "color" children count
        // towards the numbering.
        if (it.GetName().compareNoCase("color") != 0)
            continue;
        const Opal::DOMAttributeIterator value = it.FindAttribute("value");
        table.emplace_back(std::string(value.AsString(KString()).c_str()));
    }
    return table;
}

Opal::ColorMatrix GetBrickColors(int32_t colour)
{
    // Loaded on first use and kept for the run, also when nothing was found.
    static const std::vector<Opal::ColorMatrix> table = [] {
        std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromFileName("properties/brickcolors"));
        return ReadBrickColors(doc.get());
    }();
    // Colour 1 is entry 0. With five entries in the table, colour 6 gets the identity.
    if (colour >= 1 && colour <= 9 && size_t(colour) <= table.size())
        return table[size_t(colour - 1)];
    return Opal::ColorMatrix();
}
