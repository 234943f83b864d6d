#pragma once

// Registers the controls with the display-object creator registry:
// "Button", "Checkbox", "CheckboxGroup", "Slider", "Scrollbar", "Dialog",
// "EditBox", "ScrollView" and "ListWidget". Call once at start-up, after
// RegisterWidgets and before documents are read (calling again changes
// nothing).

namespace Opal {

void RegisterControls();

}  // namespace Opal
