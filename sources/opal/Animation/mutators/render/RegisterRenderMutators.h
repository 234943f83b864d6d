#pragma once

namespace OpalAnimation {

// "mutShader", "mut3DLight" and "mut3DLightOffset".
void RegisterRenderMutators();

}  // namespace OpalAnimation
