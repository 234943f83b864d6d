/*
 * Passes the effect layers' particle calls on to the particle bridge, downcasting the bridge's
 * instances to the class that MakeInstance creates, and hangs a library's view on its host data so
 * that later lookups find the same view.
 */
#include "game/effects/GfxPyro.h"

#include "engine/system/VeltraAssert.h"
#include "game/effects/GfxLayer.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/shell/UpdateFrameScope.h"

bool GfxPyroInstance::HasEmitterCommands(const char* emitter) const
{
    return FindEmitterRenderCommands(emitter) != nullptr;
}

void GfxPyroInstance::SetUniform2f(const char* emitter, const char* uniform, float x, float y)
{
    if (PyroParticles::CPyroRenderCommands_Opal* commands = FindEmitterRenderCommands(emitter))
        (void)commands->setUniformVec2f(uniform, x, y);
}

GfxParticleInstance* GfxPyroSet::Add(const KString& effect, float x, float y)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particle effects start on the update thread only");
    PyroEffectInstance* instance = PyroEffectSet::Add(effect.c_str(), x, y);
    // An instance without an emitter stands for an unknown effect and becomes null; the cast
    // relies on MakeInstance making nothing but GfxPyroInstance.
    return instance->GetEmitter() ? static_cast<GfxPyroInstance*>(instance) : nullptr;
}

GfxParticleInstance* GfxPyroSet::GetInstance(int index)
{
    return static_cast<GfxPyroInstance*>(PyroEffectSet::GetInstance(index));
}

void GfxPyroLibrary::EvaluateAllRenderCommands(GfxLayer* layer, Opal::ObjectLibrary* library)
{
    m_library->EvaluateAllRenderCommands(layer, library);
}

GfxParticleLibrary* FindGfxPyroLibrary(Opal::ObjectLibrary* library, const KString& name)
{
    PyroLibrary* pyro = FindPyroLibrary(library, name);
    if (!pyro)
        return nullptr;
    if (!pyro->GetHostData())
        pyro->SetHostData(std::make_unique<GfxPyroLibrary>(*pyro));
    // Host data of another type gives null rather than a wrong view.
    return dynamic_cast<GfxPyroLibrary*>(pyro->GetHostData());
}
