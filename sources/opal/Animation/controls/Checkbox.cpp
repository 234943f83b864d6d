/*
 * Keeps a checked flag and shows it through one visible child movie at a time. A press or a
 * release leads to Toggle, which flips the flag, tells the listener and then refreshes the look;
 * SetChecked does the same with a given value and optional notice. All changes of look go through
 * ShowStateMovie, which keeps current_movie in step with what is visible. The movie links point at
 * the box's children and are found again when those change.
 */
#include "sources/opal/Animation/controls/Checkbox.h"

#include "sources/opal/Animation/controls/StateMovie.h"
#include "sources/opal/Animation/movie/MovieClip.h"

namespace Opal {

namespace {

// The blend time handed to StateBlendTime; unlike the button's, no attribute changes it.
constexpr float kStateBlendTime = 0.15f;

}  // namespace

Checkbox::Checkbox(const KString& boxName, CheckboxListener* listener) : checkbox_listener(listener)
{
    AddTypeName("Checkbox");
    name = boxName;
}

Checkbox::Checkbox(const Checkbox& other)
    : Widget(other),
      checkbox_listener(other.checkbox_listener),
      checked(other.checked),
      check_on_down(other.check_on_down)
{}

void Checkbox::ClearMovies()
{
    checked_movie = nullptr;
    unchecked_movie = nullptr;
    checked_over_movie = nullptr;
    unchecked_over_movie = nullptr;
    disabled_movie = nullptr;
    current_movie = nullptr;
}

void Checkbox::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Widget::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (KString::compareNoCase(a.GetName().c_str(), "checkondown") == 0)
            check_on_down = a.AsBool(false);
}

void Checkbox::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    // The copy constructor does copy the listener, so a clone has to drop it here.
    checkbox_listener = nullptr;
    ClearMovies();
}

void Checkbox::OnChildrenChanged()
{
    Widget::OnChildrenChanged();
    ClearMovies();
    checked_movie = FindTaggedMovie(this, {"checked"});
    unchecked_movie = FindTaggedMovie(this, {"unchecked"});
    checked_over_movie = FindTaggedMovie(this, {"checked", "mouseover"});
    unchecked_over_movie = FindTaggedMovie(this, {"unchecked", "mouseover"});
    disabled_movie = FindTaggedMovie(this, {"disabled"});
    for (OpalAnimation::DisplayObject* movie :
         {checked_movie, unchecked_movie, checked_over_movie, unchecked_over_movie, disabled_movie})
        if (movie != nullptr)
            movie->SetVisible(false);
    // All the movies were just hidden, so the one for the present state has to be shown again.
    if (disabled)
        ShowStateMovie(disabled_movie, "disabled");
    else
        ShowStateMovie(checked ? checked_movie : unchecked_movie, "");
}

void Checkbox::ShowStateMovie(OpalAnimation::DisplayObject* movie, const KString& scene)
{
    if (current_movie != nullptr)
        current_movie->SetVisible(false);
    // Set even when null, so a state without a movie shows nothing and leaves no old link behind.
    current_movie = movie;
    if (movie == nullptr)
        return;
    movie->SetVisible(true);
    OpalAnimation::MovieClip* clip = AsMovieClip(movie);
    if (clip == nullptr)
        return;
    const float blend = StateBlendTime(clip, kStateBlendTime);
    if (clip->GotoAndPlay(scene, blend))
        return;
    // For "checked_mouseover" on a clip without that scene, this tries "checked" with no blend,
    // and then "idle" with one. A disabled movie lacking a "disabled" scene can still show the
    // value this way.
    if (clip->GotoAndPlay(checked ? "checked" : "unchecked", 0.0f))
        return;
    clip->GotoAndPlay("idle", blend);
}

void Checkbox::ShowCheckState()
{
    if (checked) {
        if (checked_over_movie != nullptr && mouse_over)
            ShowStateMovie(checked_over_movie, "checked_mouseover");
        else
            ShowStateMovie(checked_movie, "checked");
    } else {
        if (unchecked_over_movie != nullptr && mouse_over)
            ShowStateMovie(unchecked_over_movie, "unchecked_mouseover");
        else
            ShowStateMovie(unchecked_movie, "unchecked");
    }
}

// Ignores mouse_over, unlike ShowCheckState, so leaving or enabling the box gives the plain look
// whatever that flag says.
void Checkbox::ShowRestingState()
{
    if (checked)
        ShowStateMovie(checked_movie, "checked");
    else
        ShowStateMovie(unchecked_movie, "unchecked");
}

void Checkbox::Notify()
{
    if (checkbox_listener == nullptr)
        return;
    // Both calls go to the same listener with the same value, even if the first one changes the
    // box's listener or state.
    CheckboxListener* listener = checkbox_listener;
    const bool state = checked;
    listener->OnCheckboxChangedByName(name, state);
    listener->OnCheckboxChanged(this, state);
}

void Checkbox::Toggle()
{
    checked = !checked;
    // The listener comes before the refresh: if it calls SetChecked to refuse the change,
    // ShowCheckState reads the flag afresh and shows the final value. The box must therefore
    // outlive the callback.
    Notify();
    ShowCheckState();
}

void Checkbox::SetChecked(bool state, bool notify)
{
    checked = state;
    if (notify)
        Notify();
    // A disabled box stores the new value but keeps its disabled look; SetDisabled(false) then
    // shows the value.
    if (disabled)
        ShowStateMovie(disabled_movie, "disabled");
    else
        ShowCheckState();
}

void Checkbox::SetDisabled(bool flag)
{
    Widget::SetDisabled(flag);
    if (disabled) {
        // Otherwise a SetChecked after enabling could pick the hovered movie from an old flag.
        mouse_over = false;
        ShowStateMovie(disabled_movie, "disabled");
    } else {
        ShowRestingState();
    }
}

// Chooses the hovered movie without reading mouse_over, so it does not matter whether the caller
// has set that flag yet.
void Checkbox::MouseEnter()
{
    if (checked) {
        if (checked_over_movie != nullptr)
            ShowStateMovie(checked_over_movie, "checked_mouseover");
        else
            ShowStateMovie(checked_movie, "checked");
    } else {
        if (unchecked_over_movie != nullptr)
            ShowStateMovie(unchecked_over_movie, "unchecked_mouseover");
        else
            ShowStateMovie(unchecked_movie, "unchecked");
    }
}

void Checkbox::MouseLeave()
{
    ShowRestingState();
}

void Checkbox::MouseDown(int, int, int, int clicks)
{
    // In a double click, the press with count 1 flips the box and the one with count 2 does not,
    // so it changes once.
    if (clicks <= 1 && check_on_down)
        Toggle();
}

void Checkbox::MouseUp(int, int)
{
    // MouseDown and MouseUp test the flag in opposite ways, so a press and its release flip the
    // box once, not twice.
    if (!check_on_down)
        Toggle();
}

}  // namespace Opal
