#pragma once

// The islands the game ships: the main menu's carousel holds one IslandItem
// per island, and each island has a town and its price table.

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

namespace testsupport {

// The IslandItem elements below `node` (the root of the main menu's layout,
// content/screens/mainmenu/layout.xml), at any depth.
inline int CountIslandItems(const Opal::DOMNodeIterator& node)
{
    int islands = 0;
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        islands += KString(e.GetName()) == KString("IslandItem");
        islands += CountIslandItems(e);
    }
    return islands;
}

}  // namespace testsupport
