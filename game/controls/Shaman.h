#pragma once

// The animated character of dialog windows ("Shaman"): a private copy of the
// library's skeletal movie "ShamanMan" that plays "start_" + pose when its
// dialog shows and "stop_" + pose when it hides (the exit keeps playing and
// drawing until the dialog goes away). "pose" is the element's attribute.
// The movie is drawn in screen space at the Shaman's own x, y and scale, so
// the dialog's show and hide movements do not carry it; visibility and
// alpha still apply. Without a "ShamanMan" skeletal movie it does nothing.
// A clone gets a movie of its own at its next Init.

#include <memory>

#include "game/controls/DialogCharacter.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {
class SpineMovie;
}

class Shaman : public OpalAnimation::DisplayObject, public DialogCharacter {
public:
    static constexpr const char* kMovieName = "ShamanMan";

    Shaman();
    // The pose and library; the copy has no movie until its Init.
    Shaman(const Shaman& other);
    ~Shaman() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "Shaman"; }
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // The entrance scene; nothing without a movie or when the scene is
    // missing (the movie logs it).
    void Start() override;
    // The exit scene (as Stop(true)).
    void Stop() override { Stop(true); }
    // With `playExit` the exit scene plays on; without it the character is
    // gone at once.
    void Stop(bool playExit);

    bool IsRunning() const { return m_running; }
    const KString& GetPose() const { return m_pose; }
    OpalAnimation::SpineMovie* GetMovie() const { return m_movie.get(); }

private:
    bool Play(const char* prefix);

    KString m_pose;
    bool m_running = false;
    Opal::ObjectLibrary* m_library = nullptr;
    std::unique_ptr<OpalAnimation::SpineMovie> m_movie;
};

// Documents create Shaman by the name "Shaman".
static const OpalAnimation::CDisplayObjectConcreteCreator<Shaman> kShamanCreator("Shaman", 0);
