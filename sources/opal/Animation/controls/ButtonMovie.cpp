/*
 * Shows a button's states by making one tagged child movie visible at a time. OnChildrenChanged
 * finds the movies and puts the button in its idle or disabled look; after that, the SetState
 * calls made by ButtonWidget switch between them. The links point into the button's own children,
 * so they are dropped whenever the children change or the button is cloned.
 */
#include "sources/opal/Animation/controls/ButtonMovie.h"

#include "sources/opal/Animation/controls/StateMovie.h"
#include "sources/opal/Animation/movie/MovieClip.h"

namespace Opal {

namespace {

bool Is(const KString& state, const char* name)
{
    return KString::compareNoCaseAscii(state.c_str(), name) == 0;
}

}  // namespace

ButtonMovie::ButtonMovie(const KString& buttonName, ButtonListener* listener) : ButtonWidget(buttonName, listener) {}

// The other button's links are not copied, since they point at its children, not at this one's.
ButtonMovie::ButtonMovie(const ButtonMovie& other) : ButtonWidget(other), state_blend_time(other.state_blend_time) {}

void ButtonMovie::ClearMovies()
{
    idle_movie = nullptr;
    mouseover_movie = nullptr;
    mousedown_movie = nullptr;
    disabled_movie = nullptr;
    current_movie = nullptr;
}

void ButtonMovie::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    ButtonWidget::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (KString::compareNoCase(a.GetName().c_str(), "state_blend_time") == 0)
            state_blend_time = a.AsFloat(0.0f);
}

void ButtonMovie::WriteOwnDOM(Opal::DOMWriter* writer)
{
    // ParseDOM touches the field only when the attribute is present, so a new button read from a
    // document without it has the default again.
    if (state_blend_time != kDefaultBlendTime)
        writer->WriteAttribute("state_blend_time", state_blend_time);
}

void ButtonMovie::OnCloned(const OpalAnimation::DisplayObject* source)
{
    ButtonWidget::OnCloned(source);
    ClearMovies();
}

void ButtonMovie::OnChildrenChanged()
{
    ButtonWidget::OnChildrenChanged();
    ClearMovies();
    OpalAnimation::DisplayObject** links[] = {&idle_movie, &mouseover_movie, &mousedown_movie, &disabled_movie};
    const char* tags[] = {ButtonStateName::kIdle, ButtonStateName::kMouseOver, ButtonStateName::kMouseDown,
                          ButtonStateName::kDisabled};
    // Hides every movie found, so that only the one SetState picks below is visible. A tag without
    // a movie leaves its link null.
    for (int i = 0; i < 4; ++i) {
        *links[i] = FindTaggedMovie(this, {tags[i]});
        if (*links[i] != nullptr)
            (*links[i])->SetVisible(false);
    }
    // Idle comes first so that a disabled button without a "disabled" movie still shows something.
    SetState(ButtonStateName::kIdle);
    if (disabled && disabled_movie != nullptr)
        SetState(ButtonStateName::kDisabled);
}

void ButtonMovie::SetState(const KString& state)
{
    if (current_movie != nullptr)
        current_movie->SetVisible(false);
    // A state name not listed below keeps the current movie, which is shown again and asked to
    // play the scene of that name.
    OpalAnimation::DisplayObject* chosen = current_movie;
    if (Is(state, ButtonStateName::kIdle) || Is(state, ButtonStateName::kMouseLeave))
        chosen = idle_movie;
    else if (Is(state, ButtonStateName::kDisabled))
        chosen = disabled_movie;
    else if (Is(state, ButtonStateName::kMouseOver) || Is(state, ButtonStateName::kMouseUp))
        chosen = mouseover_movie;
    else if (Is(state, ButtonStateName::kMouseDown))
        chosen = mousedown_movie;
    if (chosen == nullptr)
        return;
    current_movie = chosen;
    current_movie->SetVisible(true);
    OpalAnimation::MovieClip* clip = AsMovieClip(current_movie);
    if (clip == nullptr)
        return;
    const float blend = StateBlendTime(clip, state_blend_time);
    if (clip->GotoAndPlay(state, blend))
        return;
    // The movie is already the right one; only the scene name differs. For "mouseup" on a clip
    // that has just a "mouseover" scene, the first call fails and this one plays "mouseover".
    // Other states have no second choice.
    if (Is(state, ButtonStateName::kMouseUp))
        clip->GotoAndPlay(ButtonStateName::kMouseOver, blend);
    else if (Is(state, ButtonStateName::kMouseLeave))
        clip->GotoAndPlay(ButtonStateName::kIdle, blend);
}

}  // namespace Opal
