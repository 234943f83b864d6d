#pragma once

// The display-object properties that property mutators animate, by name
// ("position", "alpha", "rotation", "anim1" ...; ASCII case ignored), with
// the type of their values and how to read and write them. Rotations are
// degrees here and radians in the object. Mode 0 (world) makes the position
// operations global; mode 1 (relative) makes the rotation centres centred.

#include <string>

#include "sources/opal/Animation/mutators/framework/PropertyValue.h"

namespace OpalAnimation {

class DisplayObject;

// -1 for a name not in the table.
int FindPropertyId(const std::string& name);
// The PropertyValue type of an id; -1 for an id outside the table.
int PropertyTypeOf(int id);
// Nothing is read or written for an id outside the table.
void ReadProperty(DisplayObject& object, int id, int mode, PropertyValue& into);
void WriteProperty(DisplayObject& object, int id, int mode, const PropertyValue& value);

}  // namespace OpalAnimation
