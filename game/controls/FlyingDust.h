#pragma once

// Motes drifting in straight lines across the rect: "count" of them, each
// with a speed per axis, a size, a life and a brightness pulse drawn from
// the "particle_*_min"/"particle_*_max" ranges. Each pulse bends a mote's
// path by 10-20 %; a mote that leaves the rect or ends its life fades out
// where it is at triple pulse speed and is reborn at a random place. Drawn
// with the "image" of the library; without an image there are no motes. The
// motes live in a fixed array, so frames allocate nothing. Writes nothing
// when a layout is saved. Registered as "FlyingDust".

#include <vector>

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class Image;
}

class FlyingDust : public OpalAnimation::DisplayObject {
public:
    struct Particle {
        float x = 0.0f;
        float y = 0.0f;
        float speedX = 0.0f;
        float speedY = 0.0f;
        float scale = 0.0f;
        float phase = 0.0f;
        float colorSpeed = 0.0f;
        float brightness = 0.0f;
        float life = 0.0f;
        bool dying = false;
    };

    FlyingDust();

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "FlyingDust"; }
    void Init() override;

    // Gives every mote whose life is over a new random state.
    void RespawnDead();

    const std::vector<Particle>& GetParticles() const { return m_particles; }
    std::vector<Particle>& Particles() { return m_particles; }

private:
    std::vector<Particle> m_particles;
    Opal::SharedItem<Opal::Image> m_image;
    float m_speedMin = 1.0f, m_speedMax = 5.0f;
    float m_scaleMin = 0.2f, m_scaleMax = 1.0f;
    float m_liveMin = 3.0f, m_liveMax = 10.0f;
    float m_colorSpeedMin = 0.1f, m_colorSpeedMax = 1.0f;
    float m_brightnessMin = 0.8f, m_brightnessMax = 1.0f;
};

// Documents create FlyingDust by the name "FlyingDust".
static const OpalAnimation::CDisplayObjectConcreteCreator<FlyingDust> kFlyingDustCreator("FlyingDust", 0);
