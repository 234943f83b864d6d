#pragma once

// Registers the skeletal classes documents create by name: the display object
// "SpineMovie" (priority 0) and the mutators "mutSpineLoop" and
// "mutSpineDelegate". Call once at start-up; calling again changes nothing.

namespace OpalAnimation {

void RegisterSpineClasses();

}  // namespace OpalAnimation
