/*
 * Runs the small general effects: timers, sounds, particle starts, mutated display objects, a
 * circling particle and a popping picture. Start takes what the effect needs from the layer and
 * answers false when there is nothing left to run; otherwise Update advances the time until it
 * answers kFinished. Stored callbacks are moved out of their member before they are called, so
 * that neither re-entry nor the destructor calls them again. Objects and particle instances may be
 * missing, and the effect then ends early or draws nothing.
 */
#include "game/effects/GfxUtility.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/math/FastMath.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/sound/GameSound.h"

namespace {

constexpr float kDefaultInterval = 0.1f;
constexpr float kTwoPi = 2.0f * 3.1415925f;

Opal::RectF CelRect(Opal::Image& image, int cel)
{
    const Opal::RectD r = image.GetCelRect(cel);
    return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

}  // namespace

// --- GfxDelay -----------------------------------------------------------------------

GfxDelay::GfxDelay(float delay, GfxFunction function)
    : m_remaining(GfxLimits::Seconds(delay)), m_function(std::move(function))
{}

GfxDelay::GfxDelay(float delay, GfxPtr followUp)
    : m_remaining(GfxLimits::Seconds(delay)), m_followUp(std::move(followUp))
{}

bool GfxDelay::Start(GfxLayer* /*layer*/)
{
    m_firing = false;
    return true;
}

int GfxDelay::Update(float dt)
{
    // Reached again from inside its own function (which updated the layer).
    if (m_firing)
        return kBlocking;
    // A delay of 0 fires in the first update, not in Start.
    m_remaining -= dt;
    if (m_remaining <= 0.0f) {
        Fire();
        return kFinished;
    }
    // With neither function nor effect to release, the delay answers kBlocking and so acts as the
    // barrier.
    return m_followUp || m_function ? kRunning : kBlocking;
}

void GfxDelay::Fire()
{
    // The function may update the layer and reach this effect again. Without the flag, that nested
    // Update would count down once more and answer kFinished while this call is still running.
    m_firing = true;
    if (m_followUp)
        AddFollowUp(std::move(m_followUp));
    if (m_function) {
        // The local copy keeps the function alive for the length of the call, even if the member
        // changes meanwhile.
        GfxFunction f = std::exchange(m_function, nullptr);
        f();
    }
    m_firing = false;
}

// --- GfxPlaySample ------------------------------------------------------------------

GfxPlaySample::GfxPlaySample(const char* sample, float pitch, float delay, float minimumInterval)
    : m_delay(GfxLimits::Seconds(delay)),
      m_pitch(pitch),
      m_interval(minimumInterval >= 0.0f ? minimumInterval : kDefaultInterval),
      m_sampleId(sample ? Opal::GetSoundIdByName(sample) : -1)
{
    // A longer name is cut and still terminated. A null name leaves the array zeroed, so GetSample
    // gives an empty text.
    if (sample)
        std::snprintf(m_sample.data(), m_sample.size(), "%s", sample);
}

bool GfxPlaySample::Start(GfxLayer* /*layer*/)
{
    // A null name has the id -1 and ends here, as does a negative id from the lookup.
    if (m_sampleId < 0)
        return false;
    if (m_delay <= 0.0f) {
        Play();
        return false;
    }
    return true;
}

int GfxPlaySample::Update(float dt)
{
    m_delay -= dt;
    if (m_delay > 0.0f)
        return kRunning;
    Play();
    return kFinished;
}

void GfxPlaySample::Play() const
{
    // A pitched sound does not pass on the minimum interval; m_interval counts for unpitched ones
    // alone.
    if (m_pitch != 0.0f)
        Opal::PlaySoundEx(m_sampleId, m_pitch, 0.0f);
    else
        Opal::PlaySoundById(m_sampleId, m_interval);
}

// --- GfxPyroSystem ------------------------------------------------------------------

bool GfxPyroSystem::Start(GfxLayer* layer)
{
    // Answers false either way, because the particles belong to the layer from here on and need no
    // update from this effect.
    if (layer)
        layer->AddPyro(m_effect, m_x, m_y);
    return false;
}

// --- GfxObject ----------------------------------------------------------------------

GfxObject::GfxObject(Opal::ObjectLibrary* library, const KString& objectName, const KString& mutatorList)
    : m_library(library)
{
    // Without a library no name is kept and no object made, so Start goes straight to Finish.
    if (library == nullptr)
        return;
    if (Keep(objectName, m_objectName) && Keep(mutatorList, m_listName))
        return;
    // Too long to keep: copied now, as a layer without pool would.
    m_objectName[0] = '\0';
    // Both names are emptied because the first may have been stored before the second proved too
    // long. TakeObject would otherwise see a name and could fetch a copy again.
    m_listName[0] = '\0';
    m_object = PooledObject(library->Clone(objectName));
    if (!mutatorList.empty())
        (void)ApplyMutatorList(mutatorList);
}

GfxObject::GfxObject(Opal::ObjectLibrary* library, std::unique_ptr<OpalAnimation::DisplayObject> object,
                     const KString& mutatorList)
    : m_library(library), m_object(std::move(object))
{
    if (!mutatorList.empty())
        (void)ApplyMutatorList(mutatorList);
}

GfxObject::~GfxObject()
{
    // The object goes before the callback runs, so a pooled copy is already back when the callback
    // starts something new. Finish does nothing if it has run before.
    m_object.reset();
    Finish();
}

bool GfxObject::Ready(ClonePool& pool, const KString& objectName, const KString& mutatorList)
{
    if (!pool.Ready(objectName, 1))
        return false;
    PooledObject copy = pool.Take(objectName);
    // The list is added and cleared again at once, which leaves the copy without running mutators
    // when it goes back to the pool at the end of this function.
    if (copy && !mutatorList.empty() && copy->AddMutatorListByName(mutatorList, pool.GetLibrary(), false))
        copy->ClearMutators(false);
    return static_cast<bool>(copy);
}

bool GfxObject::Keep(const KString& text, Name& into)
{
    // Equal length is refused too, because the terminator needs a byte: 63 bytes fit, 64 do not.
    if (text.size() >= into.size())
        return false;
    std::memcpy(into.data(), text.data(), text.size());
    into[text.size()] = '\0';
    return true;
}

void GfxObject::TakeObject(GfxLayer* layer)
{
    const std::string_view name(m_objectName.data());
    // An object handed over or copied in a constructor leaves the name empty, so nothing is
    // fetched for it; a second start keeps the copy it has.
    if (name.empty() || m_object)
        return;
    // The pool's copies come from the layer's library, so another library's object has to be
    // cloned directly.
    if (layer != nullptr && layer->GetLibrary() == m_library)
        m_object = layer->GetClonePool().Take(name);
    else
        m_object = PooledObject(m_library->Clone(KString(std::string(name))));
    if (!m_object)
        return;
    // The position given before the start is set first, so that it is in place when the mutators
    // join.
    if (m_hasPosition)
        SetPosition(m_position);
    if (m_listName[0] != '\0')
        (void)ApplyMutatorList(KString(m_listName.data()));
}

void GfxObject::Finish()
{
    if (GfxFunction f = std::exchange(onFinished, nullptr))
        f();
}

bool GfxObject::Start(GfxLayer* layer)
{
    TakeObject(layer);
    // The mutators decide how long the effect lasts; an object without them, or no object,
    // finishes at once.
    if (m_object && m_object->HasMutators())
        return true;
    Finish();
    return false;
}

int GfxObject::Update(float dt)
{
    // When the last mutator ends inside this Update, the answer is still kRunning, and on-finished
    // follows in the next one.
    if (m_object && m_object->HasMutators()) {
        m_object->Update(dt);
        return kRunning;
    }
    Finish();
    return kFinished;
}

void GfxObject::Draw(Opal::Graphics* graphics)
{
    if (m_object && m_object->HasMutators())
        m_object->Render(graphics);
}

bool GfxObject::ApplyMutatorList(const KString& name)
{
    if (!m_library || !m_object)
        return false;
    return m_object->AddMutatorListByName(name, m_library, false);
}

void GfxObject::SetPosition(Opal::Vector2 point)
{
    // Kept even when an object exists; for one still to be taken, TakeObject applies it later.
    m_position = point;
    m_hasPosition = true;
    if (m_object)
        m_object->SetPosition(Opal::PointF(point.x, point.y), false);
}

// --- GfxRoundFly --------------------------------------------------------------------

GfxRoundFly::GfxRoundFly(const KString& effect, const Opal::RectF& rect, float turns)
    : m_effect(effect),
      m_centre(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f),
      m_radius(rect.width * 0.5f, rect.height * 0.5f),
      m_turns(turns)
{}

GfxRoundFly::~GfxRoundFly()
{
    m_instance.Stop(false);
}

bool GfxRoundFly::Start(GfxLayer* layer)
{
    // Fewer than one turn (or no number at all) flies nothing.
    if (!(m_turns >= 1.0f) || !layer)
        return false;
    // The particles start at the centre, and the first Update puts them on the ellipse.
    m_instance = layer->KeepPyro(m_effect, m_centre.x, m_centre.y);
    return m_instance.IsHeld();
}

int GfxRoundFly::Update(float dt)
{
    m_elapsed += dt;
    // With one turn, 0.25 s gives a quarter circle: the sine is about 1 and the cosine about 0, so
    // the particle is at the right edge, level with the centre.
    const float angle = m_elapsed / m_duration * kTwoPi * m_turns;
    m_instance.SetPosition(m_centre.x + FastSin(angle) * m_radius.x, m_centre.y + FastCos(angle) * m_radius.y);
    return m_elapsed > m_duration ? kFinished : kRunning;
}

// --- GfxExposeItem ------------------------------------------------------------------

GfxExposeItem::GfxExposeItem(GfxImage image, float x, float y) : m_image(std::move(image)), m_x(x), m_y(y) {}

bool GfxExposeItem::Start(GfxLayer* /*layer*/)
{
    // Emptying the curves first keeps a second start from adding the points twice. Positions are
    // fractions of the duration, so 0.2 is reached after 0.3 s.
    m_scaleCurve.Reset();
    for (const auto& [p, v] : {std::pair{0.0f, 0.0f}, {0.2f, 1.2f}, {0.5f, 1.0f}, {0.8f, 1.2f}, {1.0f, 0.0f}})
        m_scaleCurve.AddPoint(p, v);
    m_scaleCurve.Prepare();
    m_alphaCurve.Reset();
    for (const auto& [p, v] : {std::pair{0.0f, 0.0f}, {0.2f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}})
        m_alphaCurve.AddPoint(p, v);
    m_alphaCurve.Prepare();
    return m_image.Get() != nullptr;
}

int GfxExposeItem::Update(float dt)
{
    m_progress += dt / m_duration;
    return m_progress > 1.0f ? kFinished : kRunning;
}

void GfxExposeItem::Draw(Opal::Graphics* graphics)
{
    Opal::Image* image = m_image.Get();
    if (!graphics || !image)
        return;
    const GfxDrawState saved(*graphics);
    graphics->SetColorizeImages(true);
    // The layer's alpha is read before SetColor replaces it, so a fading layer fades the picture
    // too.
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, m_alphaCurve.Evaluate(m_progress) * graphics->color.a));
    // At progress 0.2 the curve's point is 1.2, which with the factor 1.5 and no extra scale draws
    // the picture at 1.8 times its size.
    const float s = m_scaleCurve.Evaluate(m_progress) * m_extraScale * m_scaleFactor;
    Opal::Transform t;
    t.Scale(s, s);
    graphics->DrawImageTransformedRect(image, t, CelRect(*image, 0), m_x, m_y, true);
}
