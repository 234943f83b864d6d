#pragma once

// The root of the widget tree and the bridge between the application's input
// events and the widgets. The application makes one at start-up, sizes it to
// the game and registers it for every event; screens and dialogs are its
// children. It keeps the hovered, pressed (capture) and focused widgets, the
// buttons that are down, the last pointer position, a stack of modal layers
// and the open dialogs, and turns the events into widget calls.
//
// Rules a caller relies on:
// - Every pointer event runs one hit search from the manager with
//   default_flags (a press two); a disabled result counts as no widget, so a
//   disabled widget hides those behind it.
// - A press captures: further buttons, drags and every release go to the
//   pressed widget until its last button comes up; while a button is held no
//   other widget is hovered.
// - A modal layer gives the widgets behind its modal widget the flags
//   (flags | add) & ~remove; the dialog masks (0, 6) take pointer and focus
//   from them, ticks go on.
// - Its event-listener operations are separate from the widget operations of
//   the same names it inherits: those keep the empty behaviour of Widget, so
//   a widget call that reaches the manager itself does nothing.
//
// The update thread only; nothing is locked.

#include <memory>
#include <vector>

#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/shell/EventListener.h"

namespace Opal {

// Button codes of pointer events and of widget calls.
enum MouseClickCode : int {
    kClickLeft = 1,
    kClickRight = -1,
    kClickMiddle = 3,
    kClickLeftDouble = 2,
    kClickRightDouble = -2,
};

// Button bits of pressed_buttons and buttons_down.
enum MouseButtonBits : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

// The state saved by AddBaseModal and put back by RemoveBaseModal.
struct ModalLayer {
    Widget* widget = nullptr;
    Widget* previous_modal_widget = nullptr;
    Widget* previous_focus = nullptr;
    int previous_add = 0;
    int previous_remove = 0;
};

// Renames the event-listener operations so that they stay apart from the
// widget operations of the same signatures.
class WidgetManagerEvents : public EventListener {
protected:
    WidgetManagerEvents() : EventListener(kAllEvents) {}

    virtual void OnEventMouseUp(int x, int y, int code) = 0;
    virtual void OnEventMouseDown(int x, int y, int code) = 0;
    virtual void OnEventMouseMove(int x, int y) = 0;
    virtual void OnEventMouseWheel(int steps) = 0;
    virtual void OnEventKeyChar(uint32_t codepoint) = 0;
    virtual void OnEventKeyDown(int keyCode) = 0;
    virtual void OnEventKeyUp(int keyCode) = 0;
    virtual void OnEventDisplayModeChanged() = 0;
    virtual void OnEventUpdate() = 0;
    virtual void OnEventUpdateF(float seconds) = 0;
    virtual void OnEventDraw(Graphics* graphics) = 0;

public:
    void MouseUp(int x, int y, int code) final { OnEventMouseUp(x, y, code); }
    void MouseDown(int x, int y, int code) final { OnEventMouseDown(x, y, code); }
    void MouseMove(int x, int y) final { OnEventMouseMove(x, y); }
    void MouseWheel(int steps) final { OnEventMouseWheel(steps); }
    void KeyChar(uint32_t codepoint) final { OnEventKeyChar(codepoint); }
    void KeyDown(int keyCode) final { OnEventKeyDown(keyCode); }
    void KeyUp(int keyCode) final { OnEventKeyUp(keyCode); }
    void DisplayModeChanged() final { OnEventDisplayModeChanged(); }
    void Update() final { OnEventUpdate(); }
    void UpdateF(float seconds) final { OnEventUpdateF(seconds); }
    void Draw(Graphics* graphics) final { OnEventDraw(graphics); }
};

class WidgetManager : public Widget, public WidgetManagerEvents {
public:
    WidgetManager();
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;
    // Removes every child (deleting the owned ones and the dialogs waiting
    // for deletion); the registry forgets the listener.
    ~WidgetManager() override;

    // The event side as the application's listener registry sees it.
    EventListener& Events() { return *this; }
    Widget& AsWidget() { return *this; }

    // Hover tracking at a screen point (the pointer moves with no button held).
    void TrackHover(int x, int y);
    // A move while a button is held: drags the pressed widget.
    void TrackDrag(int x, int y);
    // Releases a widget: MouseUp(x, y) then MouseUp(x, y, code) at the last
    // pointer position, even when the pointer has left it.
    void DoMouseUps(Widget* widget, int bits);
    // Re-checks the widget under the last pointer position; called whenever
    // a widget moves, resizes, hides, shows, is enabled or its list changes.
    void RehupMouse();
    // Drops every reference to the widget: hover, press (with its mouse-up),
    // focus (with LostFocus), modal widget.
    void DisableWidget(Widget* widget);
    void SetFocus(Widget* widget);
    Widget* GetFocus() const { return focus_widget; }
    Widget* GetHoverWidget() const { return hover_widget; }
    Widget* GetPressedWidget() const { return pressed_widget; }
    Widget* GetModalWidget() const { return modal_widget; }

    // Dialogs are children, owned unless `owned` is false (a library's own
    // object, which its library deletes); a modal one (IsModal) gets a modal
    // layer.
    void AddDialog(Widget* dialog, bool owned = true);
    // False when the dialog is not registered. With `detach` or
    // `deleteLater` it leaves the tree; with `deleteLater` it is deleted at
    // the end of the frame (after the next Draw).
    bool RemoveDialog(Widget* dialog, bool detach, bool deleteLater);
    const std::vector<Widget*>& GetDialogs() const { return dialogs; }

    void AddBaseModal(Widget* widget, int addMask, int removeMask);
    void SetBaseModal(Widget* widget, int addMask, int removeMask);
    // Pops the top layer when it belongs to the widget, and stale layers
    // below it whose saved modal widget is gone.
    void RemoveBaseModal(Widget* widget);
    const std::vector<ModalLayer>& GetModalLayers() const { return modal_layers; }
    int GetModalAdd() const { return modal_add; }
    int GetModalRemove() const { return modal_remove; }

    // Lets a pressed widget hand its press to its nearest mouse-visible
    // ancestor widget (a panel that wants to drag); the widget hears only
    // MouseLeave.
    void TransferPressToParent(Widget* widget);

    int GetLastMouseX() const { return last_mouse_x; }
    int GetLastMouseY() const { return last_mouse_y; }
    int GetButtonsDown() const { return buttons_down; }
    int GetPressedButtons() const { return pressed_buttons; }
    int GetLastInputPass() const { return last_input_pass; }

    int default_flags = kWidgetAllFlags;
    int dialog_modal_add = 0;
    int dialog_modal_remove = kWidgetMouse | kWidgetFocus;

protected:
    void OnEventMouseUp(int x, int y, int code) override;
    void OnEventMouseDown(int x, int y, int code) override;
    void OnEventMouseMove(int x, int y) override;
    void OnEventMouseWheel(int steps) override;
    void OnEventKeyChar(uint32_t codepoint) override;
    void OnEventKeyDown(int keyCode) override;
    void OnEventKeyUp(int keyCode) override;
    void OnEventDisplayModeChanged() override;
    void OnEventUpdate() override;
    void OnEventUpdateF(float seconds) override;
    void OnEventDraw(Graphics* graphics) override;

private:
    friend class Widget;

    // A hit search from the manager; a disabled result counts as none.
    Widget* HitSearch(int x, int y, int* localX, int* localY);
    // The pointer is at a point as a button goes down or up.
    void FollowPointer(int x, int y);
    void LocalPoint(Widget* widget, int x, int y, int* localX, int* localY);
    void Hover(Widget* widget);
    void Unhover();
    // Takes the press from the pressed widget with its mouse-ups.
    void ReleasePressed();
    bool IsBehindModal(const Widget* widget, const Widget* modal) const;
    void DeleteDoomedDialogs();

    Widget* modal_widget = nullptr;
    int modal_add = 0;
    int modal_remove = 0;
    std::vector<ModalLayer> modal_layers;
    Widget* focus_widget = nullptr;
    Widget* pressed_widget = nullptr;
    Widget* hover_widget = nullptr;
    int last_mouse_x = 0;
    int last_mouse_y = 0;
    int down_x = 0;
    int down_y = 0;
    int pressed_buttons = 0;
    int buttons_down = 0;
    int last_input_pass = 0;
    int last_click_code = 0;
    std::vector<Widget*> dialogs;
    // Dialogs removed with deleteLater, deleted after the frame's Draw.
    std::vector<std::unique_ptr<OpalAnimation::DisplayObject>> doomed_dialogs;
};

}  // namespace Opal
