// How the panel hands its effects to the screen's effect layer: flights
// (waiting in reused slots when delayed), delays, mutator lists, particles and
// sounds. Without a layer or an effect a flight's callbacks run at once.

#include "game/toppanel/TopPanel.h"

#include <algorithm>
#include <utility>

#include "game/effects/GfxLayer.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/sound/GameSound.h"

GfxFactory& TopPanel::Factory() const
{
    GfxLayer* layer = GetEffectLayer();
    return layer != nullptr ? layer->GetFactory() : GetGfxFactory();
}

void TopPanel::LaunchLater(float delay, const GfxFlight& flight, bool fluid)
{
    auto open = std::find_if(m_waiting.begin(), m_waiting.end(), [](const WaitingFlight& w) { return !w.waiting; });
    if (open == m_waiting.end())
        open = m_waiting.emplace(m_waiting.end());
    open->flight = flight;
    open->fluid = fluid;
    open->waiting = true;
    const uint32_t serial = ++open->serial;
    const std::size_t slot = static_cast<std::size_t>(open - m_waiting.begin());
    AddDelayed(delay, Guard([slot, serial](TopPanel& panel) { panel.LaunchWaiting(slot, serial); }));
}

void TopPanel::LaunchWaiting(std::size_t slot, uint32_t serial)
{
    if (slot >= m_waiting.size() || !m_waiting[slot].waiting || m_waiting[slot].serial != serial)
        return;
    WaitingFlight& waiting = m_waiting[slot];
    waiting.waiting = false;
    // Taken out first: a callback the launch runs may wait another flight
    // (into this slot, or into a new one that moves the slots).
    const bool fluid = waiting.fluid;
    const GfxFlight flight = std::move(waiting.flight);
    waiting.flight = GfxFlight();
    Launch(fluid ? Factory().FlyBonusFluid(flight) : Factory().FlyItem(flight), flight);
}

void TopPanel::Launch(GfxPtr effect, const GfxFlight& flight, bool front)
{
    GfxLayer* layer = GetEffectLayer();
    if (effect && layer != nullptr) {
        if (front)
            layer->AddGfxFront(std::move(effect));
        else
            layer->AddGfx(std::move(effect));
        return;
    }
    // No effect to carry it: the item arrives at once.
    effect.reset();
    if (flight.onStart)
        flight.onStart();
    if (flight.onArrival)
        flight.onArrival();
}

void TopPanel::AddDelayed(float delay, GfxFunction function)
{
    GfxLayer* layer = GetEffectLayer();
    GfxPtr timer = layer != nullptr ? Factory().Delay(delay, function) : nullptr;
    if (timer)
        layer->AddGfx(std::move(timer));
    else if (function)
        function();
}

void TopPanel::Flash(OpalAnimation::DisplayObject* object, const KString& listName, bool clearFirst)
{
    if (object == nullptr || m_library == nullptr)
        return;
    if (clearFirst)
        object->ClearMutators(false);
    static_cast<void>(object->AddMutatorListByName(listName, m_library, false));
}

void TopPanel::Warn(const char* path)
{
    if (auto* warning = dynamic_cast<PyroEffect*>(FindChild(path))) {
        warning->Rewind(true);
        warning->Start();
    }
}

void TopPanel::Pyro(const char* effect, Opal::Vector2 point)
{
    if (GfxLayer* layer = GetEffectLayer())
        layer->AddPyro(effect, point.x, point.y);
}

void TopPanel::Sound(const KString& name, float interval)
{
    // The screen's library first (its sounds), then the application's.
    auto* library = dynamic_cast<Opal::Library*>(m_library);
    const int id = library != nullptr ? library->GetSample(name) : -1;
    if (id >= 0)
        Opal::PlaySoundById(id, interval);
    else
        Factory().PlaySound(name.c_str(), interval);
}
