#pragma once

namespace OpalAnimation {

// Registers "BatchDraw", "RenderTarget" and "ShaderProgram" with the creator registry.
void RegisterRenderObjects();

}  // namespace OpalAnimation
