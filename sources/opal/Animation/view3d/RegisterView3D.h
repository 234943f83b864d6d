#pragma once

namespace OpalAnimation {

// Registers the 3D display objects: "View3D", "Lights3D" and "Mesh3D".
void RegisterView3DObjects();

}  // namespace OpalAnimation
