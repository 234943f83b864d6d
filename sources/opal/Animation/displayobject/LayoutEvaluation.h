#pragma once

// The names a display-object formula may use. SetupLayoutVariables puts the
// plain layout variables of an object and its parent into a script box
// (x, y, width, height, scale_x, scale_y, alpha, animation_value,
// screen_width, screen_height and, with a parent, parent.x ... parent.alpha,
// center, middle, north, east, south, west). ResolveDisplayObjectVariable is
// the resolver every display-object formula passes to the script box: RAND
// and RAND_SIGN always; with an object, width_half, height_half, x_right,
// y_bottom, h_centered, v_centered, right_aligned, bottom_aligned, the
// object's own values and properties, the application properties, then its
// ancestors'; and "name.field" for a descendant found by name or path,
// searched from each ancestor in turn when the object has none of that name.

#include <string>

class ScriptBox;

namespace OpalAnimation {

class DisplayObject;

// False when either is null.
bool SetupLayoutVariables(ScriptBox* box, DisplayObject* object);

// One number of a document or layout: an empty text gives 0 without a log
// line; an error gives 0 after the script box's log line.
float EvaluateObjectFormula(ScriptBox& box, const std::string& text, DisplayObject* object);

}  // namespace OpalAnimation

namespace Opal {

// A formula variable resolver; `object` is the DisplayObject or null.
bool ResolveDisplayObjectVariable(void* object, const char* name, float* value);

}  // namespace Opal
