#pragma once

// Small helpers the social windows share.

#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace Opal {
class ScreenWidget;
}

namespace SocialWindowParts {

// The first descendant (depth first, the object itself first) of type T.
template <class T>
T* FindFirst(OpalAnimation::DisplayObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<T*>(object))
        return found;
    for (const OpalAnimation::ChildEntry& entry : object->GetChildren())
        if (T* found = FindFirst<T>(entry.child))
            return found;
    return nullptr;
}

// The text split at every `separator`.
std::vector<KString> Split(const KString& text, char separator);

// Whether two names are equal, ASCII case ignored.
bool SameName(const KString& a, const char* b);

// A plain window with that dialog on the owner screen, shown at once
// (modal when asked).
void ShowNote(Opal::ScreenWidget* owner, const char* dialogName, bool modal);

}  // namespace SocialWindowParts
