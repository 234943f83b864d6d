#pragma once

// Tutorial hints, shown once per player. A screen asks Hints::Show with a
// dialog name and a hint id; the dialog opens in a window (a "HintData"
// dialog in a WindowHint, any other in a WindowBase), the id is remembered
// in the active profile's "hints" blob when the window's close completes,
// and one hint at most is on screen: a Show while one is up is dropped.
// A dialog that is missing, or no dialog at all, counts as shown at once.
//
// Blob: int16 count, then per entry in ascending id order an int16 id (the
// low 16 bits; ids outside -32768..32767 do not survive) and a flag byte.
//
// Update thread only; the shown map is process-wide.

#include <functional>
#include <map>

#include "engine/math/Vector.h"
#include "game/windows/WindowController.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class Buffer;
class ScreenWidget;
}  // namespace Opal

class Hints {
public:
    using Callback = std::function<void(const KString& result)>;

    // Replaces the map with the active profile's blob (start, profile
    // switch) and clears the showing flag.
    static void Load();
    // Writes the whole map into the active profile and saves it; nothing
    // without an active profile.
    static void Save();
    // Clears the map and saves (game reset).
    static void Reset();
    // An id not in the map joins it as not shown (and is saved next time).
    static bool WasShown(int id);
    static void SetShown(int id, bool shown);
    // While a hint window is up; the gameplay screen holds its end-of-level
    // windows meanwhile.
    static bool IsShowing();
    static void Show(Opal::ScreenWidget* owner, const KString& dialogName, int id, Callback callback);

    // The blob form of a map, and back (a short or empty blob reads what it
    // holds whole).
    static void WriteBlob(const std::map<int, bool>& shown, Opal::Buffer& out);
    static std::map<int, bool> ReadBlob(Opal::Buffer& blob);

private:
    static void MarkShown(int id, const Callback& callback, const KString& result);
};

// A hint dialog: the text id of its "note" label ("hint_text"), the object
// of the owner screen it points at ("hint_object", name or path), the focus
// point without one ("hint_position", two formulas) and the radius of the
// area whose clicks reach the game ("hint_click": "auto" is half the
// object's diagonal, else a formula; -2 by default: none). Registered as
// "HintData".
class HintData : public DialogData {
public:
    HintData();
    HintData(const HintData&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override { return "HintData"; }

    KString hintText;
    KString hintObject;
    Opal::PointF hintPosition{0.0f, 0.0f};
    int hintClick = -2;
};

// Documents create HintData by the name "HintData".
static const OpalAnimation::CDisplayObjectConcreteCreator<HintData> kHintDataCreator("HintData", 0);

// The window of a HintData dialog: a bubble with an arrow above the hinted
// object and a FocusLayer that darkens the screen around it. A press inside
// the click area reaches the widget under it (the hinted object) and closes
// the hint with "Close"; without a click area of at least one pixel any
// press closes it with "". It draws no dimming of its own and is not hit by
// the pointer: it hears presses and moves as an application listener.
class WindowHint : public WindowController {
public:
    WindowHint(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowHint() override;

    void Draw(Opal::Graphics*) override {}
    void OnShow() override;
    void OnHide() override;
    void EvaluateLayout(bool recursive) override;

    // The application's pointer events (screen coordinates).
    bool OnPointerDown(int x, int y, int button);
    bool OnPointerMove(int x, int y);

    // Inside the click area (never with a radius below 0).
    bool InClickArea(int x, int y);
    Opal::PointF GetFocusPoint() const { return m_focus; }
    int GetClickRadius() const { return m_clickRadius; }

private:
    class Events : public Opal::EventListener {
    public:
        explicit Events(WindowHint* owner) : Opal::EventListener(kMouseEvents), m_owner(owner) {}
        void MouseDown(int x, int y, int button) override { (void)m_owner->OnPointerDown(x, y, button); }
        void MouseMove(int x, int y) override { (void)m_owner->OnPointerMove(x, y); }

    private:
        WindowHint* m_owner;
    };

    // Runs the call with the manager's modal masks off and the hint's dialog
    // not taking the pointer, so the widget under the hint takes it.
    template <class F>
    auto ThroughModal(F&& call);
    // The focus point (the target's centre, or the data's point) and the
    // focus layer and arrow placed there.
    void PlaceOverTarget(HintData& data);

    std::unique_ptr<Events> m_events;
    Opal::PointF m_focus{-1.0f, -1.0f};
    OpalAnimation::DisplayObject* m_target = nullptr;  // not owned
    float m_arrowOffset = 0.0f;
    int m_arrowPlacement = -1;
    int m_clickRadius = -1;
    bool m_placed = false;  // shown and placed once
};
