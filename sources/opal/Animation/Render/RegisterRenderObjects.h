#pragma once

namespace OpalAnimation {

// Registers "BatchDraw" and "RenderTarget" with the creator registry.
void RegisterRenderObjects();

}  // namespace OpalAnimation
