#pragma once

// The upward name search of the mutators that act on another object by name
// ("addMutList", "removeMutators", "delete"): the start object's own
// subtree first, then straight to its grandparent's subtree and so on up the
// chain. The parent's subtree is searched only as part of the
// grandparent's, so when the parent is the root of its tree only the start
// object's own subtree is searched. Names may be paths (FindChild).

#include <string>

namespace OpalAnimation {

class DisplayObject;

// None when the chain runs out (or without a start object).
DisplayObject* FindObjectUpward(DisplayObject* start, const std::string& name);

}  // namespace OpalAnimation
