#pragma once

// Registers the widget classes with the display-object creator registry:
// "Widget". Call once at start-up, before documents are read (calling again
// changes nothing).

namespace Opal {

void RegisterWidgets();

}  // namespace Opal
