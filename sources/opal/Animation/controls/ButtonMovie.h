#pragma once

// The button documents create as "Button": it shows each state by a child
// movie found by tag ("idle", "mouseover", "mousedown", "disabled"; one
// child may carry several) and asks a movie clip to play the scene named
// after the state, falling back from "mouseup" to "mouseover" and from
// "mouseleave" to "idle". The movies are found again whenever the button's
// children change; they are borrowed descendants.

#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class ButtonMovie : public ButtonWidget {
public:
    static constexpr float kDefaultBlendTime = 0.15f;

    explicit ButtonMovie(const KString& buttonName = "", ButtonListener* listener = nullptr);
    // Keeps the blend time; the movie links start empty.
    ButtonMovie(const ButtonMovie& other);

    // The widget's element ("disabled"), then "state_blend_time".
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void OnChildrenChanged() override;
    void SetState(const KString& state) override;

    OpalAnimation::DisplayObject* GetCurrentMovie() const { return current_movie; }
    float GetStateBlendTime() const { return state_blend_time; }

private:
    void ClearMovies();

    OpalAnimation::DisplayObject* idle_movie = nullptr;
    OpalAnimation::DisplayObject* mouseover_movie = nullptr;
    OpalAnimation::DisplayObject* mousedown_movie = nullptr;
    OpalAnimation::DisplayObject* disabled_movie = nullptr;
    float state_blend_time = kDefaultBlendTime;
    OpalAnimation::DisplayObject* current_movie = nullptr;
};

// Documents create ButtonMovie by the name "Button".
static const OpalAnimation::CDisplayObjectConcreteCreator<ButtonMovie> kButtonMovieCreator("Button", 0);

}  // namespace Opal
