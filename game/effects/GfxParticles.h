#pragma once

// What an effect layer asks of the particle kit: a set of running particle
// effects made from one particle library, and the instances in it.
// Implemented by the particle bridge (PyroEffectSet and PyroEffectInstance
// over a PyroLibrary); until it exists layers have no particle set and start
// no particles. Tests use tests/support/game/GfxDoubles.h.
//
// A library reaches a layer by name ("pyro" in the layer's element) through
// the lookup the bridge installs with SetParticleLibraryLookup.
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
    // Stops emitting; with reset the particles already out vanish too.
    virtual void Stop(bool reset) = 0;
    // The direction the emitters throw their particles in (pixels per
    // second): flying effects send their sparks along their way.
    virtual void SetEmitterVector(float x, float y) = 0;
    // Sets the two-float uniform of the emitter's render commands.
    virtual void SetUniform2f(const char* emitter, const char* uniform, float x, float y) = 0;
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

// The particle library of that name in the resource library, or none.
using ParticleLibraryLookup = GfxParticleLibrary* (*)(Opal::ObjectLibrary* library, const KString& name);
void SetParticleLibraryLookup(ParticleLibraryLookup lookup);
GfxParticleLibrary* FindParticleLibrary(Opal::ObjectLibrary* library, const KString& name);
