/*
 * Guards a borrowed particle pointer by asking its layer and set before each use.
 */
#include "game/effects/GfxParticleRef.h"

#include "game/effects/GfxLayer.h"

// Takes both pointers or neither, so m_instance alone tells whether something is held.
GfxParticleRef::GfxParticleRef(GfxLayer* layer, GfxParticleInstance* instance)
    : m_layer(instance ? layer : nullptr), m_instance(layer ? instance : nullptr)
{
    if (m_layer)
        m_life = m_layer->GetLife();
}

GfxParticleInstance* GfxParticleRef::Get() const
{
    // The order matters: m_layer may point to a dead layer, so its life is tested before it is
    // asked.
    if (!m_instance || !m_life.IsAlive() || !m_layer->HoldsParticle(m_instance))
        return nullptr;
    return m_instance;
}

void GfxParticleRef::SetPosition(float x, float y) const
{
    if (GfxParticleInstance* p = Get())
        p->SetPosition(x, y);
}

void GfxParticleRef::SetEmitterVector(float x, float y) const
{
    if (GfxParticleInstance* p = Get())
        p->SetEmitterVector(x, y);
}

void GfxParticleRef::Stop(bool reset)
{
    if (GfxParticleInstance* p = Get())
        p->Stop(reset);
    Forget();
}

void GfxParticleRef::Forget()
{
    m_layer = nullptr;
    m_instance = nullptr;
    m_life = LifeWatch();
}
