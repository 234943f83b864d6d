#pragma once

// Six small effects the game combines with the board effects:
// - GfxDelay: after a delay fires a function or releases a further effect;
//   with nothing to fire it is a barrier that holds back every effect
//   behind it in its layer until it runs out.
// - GfxPlaySample: a sound after a delay (at once, and gone, for none).
// - GfxPyroSystem: starts a particle effect and is gone in the same frame.
// - GfxObject: a library display object run by its mutators, for as long as
//   they run; its on-finished function is called exactly once. A copy named
//   by the library is taken when the effect starts, from the starting
//   layer's clone pool when that layer serves the same library (given back
//   when the effect goes), else made new.
// - GfxRoundFly: a particle effect carried round an ellipse, turns times in
//   one second, starting at its bottom.
// - GfxExposeItem: a picture that pops up and vanishes in 1.5 s.
// Times from data are capped (GfxLimits).

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "game/effects/ClonePool.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxParticleRef.h"
#include "sources/opal/Animation/curves/CubicSpline.h"

namespace Opal {
class Image;
class ObjectLibrary;
}  // namespace Opal
namespace OpalAnimation {
class DisplayObject;
}

class GfxDelay : public GfxBase {
public:
    GfxDelay(float delay, GfxFunction function);
    GfxDelay(float delay, GfxPtr followUp);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;

    // The effect it releases when its delay runs out (null once released or
    // for a function).
    const GfxBase* GetFollowUp() const { return m_followUp.get(); }
    float GetRemaining() const { return m_remaining; }

private:
    void Fire();

    float m_remaining;
    GfxPtr m_followUp;
    GfxFunction m_function;
    bool m_firing = false;
};

class GfxPlaySample : public GfxBase {
public:
    // Pitch in semitone steps (0: none); a negative interval means 0.1 s.
    GfxPlaySample(const char* sample, float pitch, float delay, float minimumInterval);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    int GetSampleId() const { return m_sampleId; }
    // The name as given (cut at kNameBytes - 1 bytes), for descriptions.
    const char* GetSample() const { return m_sample.data(); }
    float GetPitch() const { return m_pitch; }
    float GetDelay() const { return m_delay; }

private:
    void Play() const;

    // Kept inside the effect: a string would cost an allocation per sound
    // for most names. Playing goes by the id looked up when it was made.
    static constexpr std::size_t kNameBytes = 48;
    std::array<char, kNameBytes> m_sample{};
    float m_delay;
    float m_pitch;
    float m_interval;
    int m_sampleId;
};

class GfxPyroSystem : public GfxBase {
public:
    GfxPyroSystem(const KString& effect, float x, float y) : m_effect(effect), m_x(x), m_y(y) {}
    bool Start(GfxLayer* layer) override;

    const KString& GetEffect() const { return m_effect; }
    Opal::Vector2 GetPoint() const { return {m_x, m_y}; }

private:
    KString m_effect;
    float m_x;
    float m_y;
};

class GfxObject : public GfxBase {
public:
    // A copy of the library's display object of that name, taken when the
    // effect starts (none when the library lacks it), at the position given
    // meanwhile; a non-empty list name is applied to it then. Names are kept
    // inside the effect; one too long for that is copied at once instead.
    GfxObject(Opal::ObjectLibrary* library, const KString& objectName, const KString& mutatorList);
    // Takes the object; a non-empty list name is applied at once.
    GfxObject(Opal::ObjectLibrary* library, std::unique_ptr<OpalAnimation::DisplayObject> object,
              const KString& mutatorList);
    // Lets the object go (deleted, or back to its pool), then calls
    // on-finished when it was not called.
    ~GfxObject() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // A copy of the library's mutator list of that name joins the object's
    // running list; false without library or object, or for a name that is
    // no mutator list.
    [[nodiscard]] bool ApplyMutatorList(const KString& name);
    void SetPosition(Opal::Vector2 point);
    // Null before the start for an object taken by name.
    OpalAnimation::DisplayObject* GetObject() const { return m_object.get(); }

    // Readies what an effect of that object and list takes in play, for a
    // level's start: a copy on the pool's shelf that has run the list once
    // (so it has its mutator manager), and the list's storage in the block
    // pool. False when the pool's library lacks the object.
    static bool Ready(ClonePool& pool, const KString& objectName, const KString& mutatorList);

    GfxFunction onFinished;

private:
    static constexpr std::size_t kNameBytes = 64;
    using Name = std::array<char, kNameBytes>;

    void Finish();
    // Takes the named object (from the layer's pool when it serves the
    // library) and applies the waiting list and position.
    void TakeObject(GfxLayer* layer);
    // False when the name does not fit.
    static bool Keep(const KString& text, Name& into);

    Opal::ObjectLibrary* m_library;
    PooledObject m_object;
    Name m_objectName{};
    Name m_listName{};
    bool m_hasPosition = false;
    Opal::Vector2 m_position;
};

class GfxRoundFly : public GfxBase {
public:
    GfxRoundFly(const KString& effect, const Opal::RectF& rect, float turns);
    // Stops the particles (they die out by themselves).
    ~GfxRoundFly() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;

private:
    KString m_effect;
    GfxParticleRef m_instance;
    Opal::Vector2 m_centre;
    Opal::Vector2 m_radius;
    float m_elapsed = 0.0f;
    float m_duration = 1.0f;
    float m_turns;
};

class GfxExposeItem : public GfxBase {
public:
    GfxExposeItem(GfxImage image, float x, float y);
    // A further factor on its size (1 by default).
    void SetExtraScale(float scale) { m_extraScale = scale; }

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    CubicSpline m_scaleCurve;
    CubicSpline m_alphaCurve;
    GfxImage m_image;
    float m_x;
    float m_y;
    float m_progress = 0.0f;
    float m_duration = 1.5f;
    float m_scaleFactor = 1.5f;
    float m_extraScale = 1.0f;
};
