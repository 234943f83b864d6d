#pragma once

// The recording effect factory of GfxDoubles.h with the flights and screen
// items: every flight is logged ("FlyCoin", "FlyBonusFluid", ...) with its
// end points, runs its start callback as the layer starts it and its
// arrival callback when its time is up (or when it is deleted earlier), so
// a test drives the heads-up display and the screens by updating layers.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/game/GfxDoubles.h"

namespace testsupport {

class RecordingFlightFactory : public RecordingGfxFactory {
public:
    // How long a flight without a duration of its own takes.
    float flightTime = 0.5f;
    // The flights made, in order.
    std::vector<GfxFlight> flights;
    // The wing clock of each butterfly flight, in order.
    std::vector<float> wingClocks;

    GfxPtr FlyItem(const GfxFlight& f) override { return Fly("FlyItem", f); }
    GfxPtr FlyCoin(const GfxFlight& f) override { return Fly("FlyCoin", f); }
    GfxPtr FlyBonusBrick(const GfxFlight& f) override { return Fly("FlyBonusBrick", f); }
    GfxPtr FlyBonusFluid(const GfxFlight& f) override { return Fly("FlyBonusFluid", f); }
    GfxPtr FlyWave(const GfxFlight& f) override { return Fly("FlyWave", f); }
    GfxPtr FlyButterfly(int kind, float wingClock, const GfxFlight& f) override
    {
        wingClocks.push_back(wingClock);
        return Fly(GfxLine("FlyButterfly", kind).c_str(), f);
    }
    GfxPtr ExposeItem(const Opal::SharedItem<Opal::Image>&, Opal::Vector2 p, float scale) override
    {
        log.push_back(GfxLine("ExposeItem", p.x, p.y, scale));
        return std::make_unique<RecordingGfx>("ExposeItem", shortTime);
    }
    GfxPtr Object(Opal::ObjectLibrary&, const KString& object, const KString& list, Opal::Vector2 p) override
    {
        log.push_back(GfxLine("Object", object.c_str(), list.c_str(), p.x, p.y));
        return std::make_unique<RecordingGfx>("Object", shortTime);
    }

private:
    GfxPtr Fly(const char* name, const GfxFlight& f)
    {
        log.push_back(GfxLine(name, f.from.x, f.from.y, f.to.x, f.to.y));
        flights.push_back(f);
        const float time = f.duration > 0.0f ? f.duration : flightTime;
        auto g = std::make_unique<RecordingGfx>(name, time);
        if (f.onStart) {
            GfxFunction start = f.onStart;
            g->onStart = [start](RecordingGfx&) { start(); };
        }
        if (f.onArrival)
            g->At(time, f.onArrival);
        return g;
    }
};

}  // namespace testsupport
