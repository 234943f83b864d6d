#pragma once

// The effect layers' particles over the particle bridge: a PyroLibrary seen
// as a GfxParticleLibrary, its effect sets as GfxParticleSet and their
// instances as GfxParticleInstance. The library's view lives on the library
// (PyroLibrary::HostData) and goes with it. As GfxParticleSet promises, Add
// answers null for an effect the library does not know (the bridge's set
// itself would answer its inert instance). Update thread only.

#include "game/effects/GfxParticles.h"
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"

class GfxPyroInstance : public PyroEffectInstance, public GfxParticleInstance {
public:
    bool HasEmitterCommands(const char* emitter) const override;
    void SetPosition(float x, float y) override { PyroEffectInstance::SetPosition(x, y); }
    void SetUniform2f(const char* emitter, const char* uniform, float x, float y) override;
    void Stop(bool reset) override { PyroEffectInstance::Stop(reset); }
    void SetEmitterVector(float a, float b) override { PyroEffectInstance::SetEmitterVector(a, b); }
};

class GfxPyroSet : public PyroEffectSet, public GfxParticleSet {
public:
    explicit GfxPyroSet(PyroLibrary* library) : PyroEffectSet(library) {}
    GfxParticleInstance* Add(const KString& effect, float x, float y) override;
    void Update(float dt) override { PyroEffectSet::Update(dt); }
    void Draw(Opal::Graphics* graphics) override { PyroEffectSet::Draw(graphics); }
    void StopAll(bool reset) override { PyroEffectSet::StopAll(reset); }
    int GetCount() const override { return PyroEffectSet::GetCount(); }
    GfxParticleInstance* GetInstance(int index) override;

protected:
    std::unique_ptr<PyroEffectInstance> MakeInstance() override { return std::make_unique<GfxPyroInstance>(); }
};

class GfxPyroLibrary : public GfxParticleLibrary, public PyroLibrary::HostData {
public:
    explicit GfxPyroLibrary(PyroLibrary& library) : m_library(&library) {}
    std::unique_ptr<GfxParticleSet> CreateSet() override { return std::make_unique<GfxPyroSet>(m_library); }
    void EvaluateAllRenderCommands(GfxLayer* layer, Opal::ObjectLibrary* library) override;
    PyroLibrary& GetLibrary() const { return *m_library; }

private:
    PyroLibrary* m_library;
};

// The view of the PyroLibrary of that name in the resource library, made on
// first use; none when the name holds no PyroLibrary.
GfxParticleLibrary* FindGfxPyroLibrary(Opal::ObjectLibrary* library, const KString& name);
