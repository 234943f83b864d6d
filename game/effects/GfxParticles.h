#pragma once

// What an effect layer asks of the particle kit: a set of running particle
// effects made from one particle library, and the instances in it.
// Implemented over the particle bridge (PyroEffectSet and PyroEffectInstance
// over a PyroLibrary) by game/effects/GfxPyro.h; tests use
// tests/support/game/GfxDoubles.h.
//
// A library reaches a layer by name ("pyro" in the layer's element): the
// PyroLibrary of that name in the resource library, unless a test installs
// a lookup of its own with SetParticleLibraryLookup.
//
// Instances: an instance belongs to its set and stays there until it has
// been stopped and its particles have died, until StopAll, or until the set
// dies. Effects that keep an instance beyond the call that started it hold
// it through GfxParticleRef, which asks the set before every use, so a set
// may drop instances at any of those moments.

#include <memory>

#include "engine/system/KString.h"

namespace Opal {
class Graphics;
class ObjectLibrary;
}  // namespace Opal

class GfxLayer;

class GfxParticleInstance {
public:
    virtual ~GfxParticleInstance() = default;
    // Whether an emitter of that name has render commands (the "Distortion"
    // emitter of wave effects has).
    virtual bool HasEmitterCommands(const char* emitter) const = 0;
    virtual void SetPosition(float x, float y) = 0;
    // Sets the two-float uniform of the emitter's render commands.
    virtual void SetUniform2f(const char* emitter, const char* uniform, float x, float y) = 0;
    // Emission stops; with reset the particles vanish at once, else they fade
    // and the set drops the instance once they are gone.
    virtual void Stop(bool /*reset*/) {}
    // A velocity added to every particle emitted from now on (a flight's
    // direction, a collapse's pull towards its target).
    virtual void SetEmitterVector(float /*a*/, float /*b*/) {}
};

class GfxParticleSet {
public:
    virtual ~GfxParticleSet() = default;
    // The new instance belongs to the set; null when the effect is unknown.
    virtual GfxParticleInstance* Add(const KString& effect, float x, float y) = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw(Opal::Graphics* graphics) = 0;
    virtual void StopAll(bool reset) = 0;
    virtual int GetCount() const = 0;
    virtual GfxParticleInstance* GetInstance(int index) = 0;
};

class GfxParticleLibrary {
public:
    virtual ~GfxParticleLibrary() = default;
    virtual std::unique_ptr<GfxParticleSet> CreateSet() = 0;
    // Binds the library's textures and shader commands to the layer.
    virtual void EvaluateAllRenderCommands(GfxLayer* layer, Opal::ObjectLibrary* library) = 0;
};

// The particle library of that name in the resource library, or none. None
// installed (the game): the PyroLibrary of that name.
using ParticleLibraryLookup = GfxParticleLibrary* (*)(Opal::ObjectLibrary* library, const KString& name);
void SetParticleLibraryLookup(ParticleLibraryLookup lookup);
GfxParticleLibrary* FindParticleLibrary(Opal::ObjectLibrary* library, const KString& name);
