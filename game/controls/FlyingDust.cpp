/*
 * Moves and draws a field of image motes whose random state is drawn anew once their life has run
 * out. ParseDOM sizes the mote array, Init fills it and scatters the pulses, and OnUpdate first
 * revives the dead, then ages and moves the whole array. Draw reads the same array and turns each
 * phase into an alpha. A phase runs from 0 to kPi, so its sine rises and falls once per pulse.
 */
#include "game/controls/FlyingDust.h"

#include "engine/math/FastMath.h"
#include "engine/math/Random.h"
#include "game/controls/AttributeNames.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace {

// The pulse's half turn; a mote is reborn when its phase reaches it.
constexpr float kPi = 3.1415925f;

}  // namespace

FlyingDust::FlyingDust()
{
    AddTypeName("FlyingDust");
}

void FlyingDust::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    KString imageName;
    int count = 1;
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "image"))
            imageName = a.GetValue();
        else if (NameIs(name, "count"))
            count = a.AsInt(count);
        else if (NameIs(name, "particle_speed_min"))
            m_speedMin = a.AsFloat(m_speedMin);
        else if (NameIs(name, "particle_speed_max"))
            m_speedMax = a.AsFloat(m_speedMax);
        else if (NameIs(name, "particle_scale_min"))
            m_scaleMin = a.AsFloat(m_scaleMin);
        else if (NameIs(name, "particle_scale_max"))
            m_scaleMax = a.AsFloat(m_scaleMax);
        else if (NameIs(name, "particle_live_min"))
            m_liveMin = a.AsFloat(m_liveMin);
        else if (NameIs(name, "particle_live_max"))
            m_liveMax = a.AsFloat(m_liveMax);
        else if (NameIs(name, "particle_colorspeed_min"))
            m_colorSpeedMin = a.AsFloat(m_colorSpeedMin);
        else if (NameIs(name, "particle_colorspeed_max"))
            m_colorSpeedMax = a.AsFloat(m_colorSpeedMax);
    });
    // The ranges read above are kept even so, but the array is not sized, so a fresh object has no
    // motes.
    if (library == nullptr || imageName.empty())
        return;
    m_image = library->GetImage(imageName);
    if (count > 0)
        m_particles.resize(static_cast<size_t>(count));
}

// A default mote has life 0, so the first call also fills a newly sized array.
void FlyingDust::RespawnDead()
{
    for (Particle& p : m_particles) {
        if (p.life > 0.0f)
            continue;
        p.x = Opal::RandRange(0.0f, GetWidth());
        p.y = Opal::RandRange(0.0f, GetHeight());
        const float speedX = Opal::RandRange(m_speedMin, m_speedMax);
        p.speedX = Opal::RandSign() * speedX;
        const float speedY = Opal::RandRange(m_speedMin, m_speedMax);
        p.speedY = Opal::RandSign() * speedY;
        p.scale = Opal::RandRange(m_scaleMin, m_scaleMax);
        p.phase = 0.0f;
        p.colorSpeed = Opal::RandRange(m_colorSpeedMin, m_colorSpeedMax);
        p.brightness = Opal::RandRange(m_brightnessMin, m_brightnessMax);
        p.life = Opal::RandRange(m_liveMin, m_liveMax);
        p.dying = false;
    }
}

void FlyingDust::Init()
{
    OpalAnimation::DisplayObject::Init();
    RespawnDead();
    // RespawnDead starts phases at 0; spreading them over the half turn keeps the motes from
    // pulsing in step.
    for (Particle& p : m_particles)
        p.phase = Opal::RandRange(0.0f, kPi);
}

void FlyingDust::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    RespawnDead();
    const float width = GetWidth();
    const float height = GetHeight();
    for (Particle& p : m_particles) {
        p.life -= dt;
        p.x += p.speedX * dt;
        p.y += p.speedY * dt;
        p.phase += dt * p.colorSpeed;
        // The sine is near 0 at both kPi and 0, so the wrap and the new pulse speed cause no
        // visible jump.
        if (p.phase > kPi) {
            p.phase = 0.0f;
            p.colorSpeed = Opal::RandRange(m_colorSpeedMin, m_colorSpeedMax);
            const float bendX = Opal::RandRange(0.1f, 0.2f);
            p.speedX += Opal::RandSign() * bendX * p.speedX;
            const float bendY = Opal::RandRange(0.1f, 0.2f);
            p.speedY += Opal::RandSign() * bendY * p.speedY;
        }
        const bool outside = p.x < 0.0f || p.y < 0.0f || p.x >= width || p.y >= height;
        // The dying flag lets this happen once per life. Life becomes the time the phase still
        // needs to reach kPi: with a top pulse speed of 1 the fade runs at 3, so a phase of 1.64
        // leaves about 0.5 s. The mote thus dies at its dimmest.
        if ((outside || p.life <= 0.0f) && !p.dying) {
            p.dying = true;
            p.colorSpeed = m_colorSpeedMax * 3.0f;
            // A zero top speed would never reach the dim point: end at once.
            p.life = p.colorSpeed > 0.0f ? (kPi - p.phase) / p.colorSpeed : 0.0f;
        }
    }
}

void FlyingDust::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr || m_image.Get() == nullptr)
        return;
    graphics->SetColorizeImages(true);
    const Opal::Color c = GetWorldColor();
    graphics->BeginBatch();
    for (const Particle& p : m_particles) {
        if (p.life <= 0.0f)
            continue;
        // Brightness is the depth of the pulse: at 0.8 the alpha goes from 0.2 at phase 0 to 1 at
        // half of kPi, then back.
        const float alpha = FastSin(p.phase) * p.brightness + (1.0f - p.brightness);
        graphics->SetColor(Opal::Color(c.r, c.g, c.b, alpha * c.a));
        Opal::Transform t;
        t.Scale(p.scale, p.scale);
        t.Translate(p.x, p.y);
        graphics->DrawImageTransformed(m_image.Get(), t, 0.0f, 0.0f, true);
    }
    graphics->EndBatch();
}
