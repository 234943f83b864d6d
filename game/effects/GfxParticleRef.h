#pragma once

// A particle instance that an effect keeps beyond the call that started it,
// to move it along, point its emitters or stop it. The instance belongs to
// the particle set of the layer it was started on, and that set may drop it
// (its particles died, the set was reset) or die with its layer before the
// effect ends, in any order a screen is taken down. Every use therefore asks
// whether the layer still lives and its set still holds the instance, and
// does nothing otherwise. Copying never allocates.

#include "game/board/Lifetime.h"

class GfxLayer;
class GfxParticleInstance;

class GfxParticleRef {
public:
    GfxParticleRef() = default;
    // Started on `layer` (null with a null instance: nothing held).
    GfxParticleRef(GfxLayer* layer, GfxParticleInstance* instance);

    // The instance while it is still there, else null.
    GfxParticleInstance* Get() const;
    // Whether an instance was taken and not yet let go (it may have gone).
    bool IsHeld() const { return m_instance != nullptr; }
    void SetPosition(float x, float y) const;
    void SetEmitterVector(float x, float y) const;
    // Stops it when it is still there (with reset its particles vanish too)
    // and lets go of it.
    void Stop(bool reset);
    void Forget();

private:
    GfxLayer* m_layer = nullptr;
    LifeWatch m_life;
    GfxParticleInstance* m_instance = nullptr;
};
