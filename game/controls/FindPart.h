#pragma once

// The first descendant of a registered type that is also of class T (a
// recursive search in display order); none when absent or of another class.

#include "sources/opal/Animation/displayobject/DisplayObject.h"

template <class T>
T* FindPart(OpalAnimation::DisplayObject* root, const char* type)
{
    OpalAnimation::DisplayObject::ObjectList found;
    root->GetChildrenOfType(type, found, true);
    for (OpalAnimation::DisplayObject* object : found)
        if (T* typed = dynamic_cast<T*>(object))
            return typed;
    return nullptr;
}
