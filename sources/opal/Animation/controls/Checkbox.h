#pragma once

// A two-state widget that flips when pressed (or, with "checkondown" false,
// when the press ends, wherever the pointer then is) and tells its
// CheckboxListener. It shows its state by child movies found by tag:
// "checked", "unchecked", "checked"+"mouseover", "unchecked"+"mouseover" and
// "disabled", each playing the scene named after the state, falling back to
// "checked"/"unchecked" and then "idle". A double click does not flip it.
// The listener is borrowed; a clone starts without one. Registered as
// "Checkbox".

#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class Checkbox;

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;
    virtual void OnCheckboxChanged(Checkbox* checkbox, bool state) { (void)checkbox, (void)state; }
    virtual void OnCheckboxChangedByName(const KString& name, bool state) { (void)name, (void)state; }
};

class Checkbox : public Widget {
public:
    explicit Checkbox(const KString& boxName = "", CheckboxListener* listener = nullptr);
    // Keeps the state and check_on_down; the movie links start empty.
    Checkbox(const Checkbox& other);

    // The widget's element ("disabled"), then "checkondown".
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override { return "Checkbox"; }
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void OnChildrenChanged() override;
    void SetDisabled(bool flag) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y) override;
    using Widget::MouseUp;

    // Sets the state (also when unchanged) and shows it; notify tells the
    // listener.
    virtual void SetChecked(bool state, bool notify);
    virtual bool IsChecked() const { return checked; }
    virtual CheckboxListener* GetListener() const { return checkbox_listener; }
    virtual void SetListener(CheckboxListener* listener) { checkbox_listener = listener; }
    // Hides the current movie, shows this one (none shows nothing) and plays
    // the scene with its fallbacks.
    virtual void ShowStateMovie(OpalAnimation::DisplayObject* movie, const KString& scene);

    bool GetCheckOnDown() const { return check_on_down; }
    void SetCheckOnDown(bool flag) { check_on_down = flag; }
    OpalAnimation::DisplayObject* GetCurrentMovie() const { return current_movie; }

private:
    void Toggle();
    void Notify();
    // The checked or unchecked movie, the hovered one when the pointer is over.
    void ShowCheckState();
    void ShowRestingState();
    void ClearMovies();

    CheckboxListener* checkbox_listener = nullptr;
    bool checked = false;
    bool check_on_down = true;
    OpalAnimation::DisplayObject* checked_movie = nullptr;
    OpalAnimation::DisplayObject* unchecked_movie = nullptr;
    OpalAnimation::DisplayObject* checked_over_movie = nullptr;
    OpalAnimation::DisplayObject* unchecked_over_movie = nullptr;
    OpalAnimation::DisplayObject* disabled_movie = nullptr;
    OpalAnimation::DisplayObject* current_movie = nullptr;
};

// Documents create Checkbox by the name "Checkbox".
static const OpalAnimation::CDisplayObjectConcreteCreator<Checkbox> kCheckboxCreator("Checkbox", 0);

}  // namespace Opal
