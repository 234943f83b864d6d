#pragma once

namespace OpalAnimation {

// Registers "BatchDraw", "RenderTarget", "ShaderProgram" and "PostVFX" with the creator registry.
void RegisterRenderObjects();

}  // namespace OpalAnimation
