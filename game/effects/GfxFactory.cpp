/*
 * Keeps the process-wide effect factory and particle library lookup as two borrowed pointers, each
 * with a fallback while it is null, and tells how long a flight still takes.
 */
#include "game/effects/GfxFactory.h"

#include "game/effects/GfxFlyBezier.h"
#include "game/effects/GfxFlyItems.h"
#include "game/effects/GfxParticles.h"
#include "game/effects/GfxPyro.h"

namespace {

NullGfxFactory g_nullFactory;
GfxFactory* g_factory = nullptr;
ParticleLibraryLookup g_particleLookup = nullptr;

}  // namespace

void RegisterGfxFactory(GfxFactory* factory)
{
    g_factory = factory;
}

GfxFactory& GetGfxFactory()
{
    return g_factory ? *g_factory : g_nullFactory;
}

void SetParticleLibraryLookup(ParticleLibraryLookup lookup)
{
    g_particleLookup = lookup;
}

GfxParticleLibrary* FindParticleLibrary(Opal::ObjectLibrary* library, const KString& name)
{
    return g_particleLookup ? g_particleLookup(library, name) : FindGfxPyroLibrary(library, name);
}

float GetFlightTime(const GfxBase* effect)
{
    // Kinds derived from GfxFlyItem2, such as the coin and the star, are caught by this first
    // cast. A null effect fails each cast and ends at 0.
    if (const auto* f = dynamic_cast<const GfxFlyItem2*>(effect))
        return f->GetFlightTime();
    if (const auto* f = dynamic_cast<const GfxFlyItem*>(effect))
        return f->GetFlightTime();
    if (const auto* f = dynamic_cast<const GfxFlyWave*>(effect))
        return f->GetFlightTime();
    if (const auto* f = dynamic_cast<const GfxFlyButterfly*>(effect))
        return f->GetFlightTime();
    return 0.0f;
}
