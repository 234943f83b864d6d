#pragma once

// One bonus of the level screen's bonus panel ("ButtonBonus"). It shows the
// player's stock of the bonus named like the button and lets the player drag
// the bonus onto the board, or click it up and click it down again; the drop
// goes to a BonusDropTarget, and a refused drop sends the cursor back to the
// label. A button without a "cursor" child uses its bonus on a click, at its
// own centre.
//
// Children looked up by name: "counter" (a TextArea with the count),
// "plus" (shown when none is left), "circle" (shown unless locked), "label"
// (dimmed when none is left or while dragging; the cursor returns to it),
// "cursor" (follows the pointer). Missing children are skipped.
//
// States: idle; armed (pressed on the button); dragging (moved more than 5
// units while held); following (a click without movement: the cursor follows
// the pointer until the next press anywhere). While dragging or following the
// button listens to the application's mouse and focus events; idle, it hears
// none. The update thread only.

#include <optional>

#include "game/bonusbutton/BonusDropTarget.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

// What the drag offset depends on. On touch screens the cursor is drawn above (and on small devices
// also left of) the finger.
struct BonusButtonDevice {
    bool touch = false;
    bool small = false;
    // The shell's current screen scale factors.
    float scale_x = 1.0f;
    float scale_y = 1.0f;
};

class BonusButton : public Opal::ButtonWidget {
public:
    BonusButton();
    // A clone listens again, with no event flags, and starts idle.
    BonusButton(const BonusButton& other);
    ~BonusButton() override = default;

    // The device the drag offsets are made for: the application's touch
    // mode, IsSmallDevice() and the current screen scale, read at each drag,
    // unless SetDevice fixed one (none returns to the live values).
    static void SetDevice(const std::optional<BonusButtonDevice>& device);
    static BonusButtonDevice GetDevice();

    KString GetTypeName() const override { return "ButtonBonus"; }
    // Shows the current count, finds "cursor" and saves the z order.
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // Widget input (button coordinates).
    void MouseDown(int x, int y, int code, int clicks) override;
    using Opal::ButtonWidget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Opal::ButtonWidget::MouseUp;
    void MouseDrag(int x, int y) override;

    // Application events (screen coordinates) while dragging or following.
    void AppMouseUp(int x, int y);
    void AppMouseDown(int x, int y);
    void AppMouseMove(int x, int y);
    void AppLostFocus();

    // Above 0: that many left; 0: none left; below 0: locked.
    void SetCount(int n);
    int GetCount() const { return count; }
    void SetDropTarget(BonusDropTarget* target) { drop_target = target; }
    bool IsDragging() const { return dragging; }
    bool IsArmed() const { return armed; }
    Opal::EventListener& GetAppEvents() { return app_events; }

    // The z order while the cursor is out.
    static constexpr int kDragZOrder = 32;
    // How far a held pointer moves before the drag starts.
    static constexpr int kDragThreshold = 5;

private:
    // The application-event listener. A member rather than a base: the
    // widget's and the listener's pointer calls share their signatures but
    // not their coordinates.
    class AppEvents : public Opal::EventListener {
    public:
        explicit AppEvents(BonusButton* owner) : button(owner) {}
        void MouseUp(int x, int y, int) override { button->AppMouseUp(x, y); }
        void MouseDown(int x, int y, int) override { button->AppMouseDown(x, y); }
        void MouseMove(int x, int y) override { button->AppMouseMove(x, y); }
        void LostFocus() override { button->AppLostFocus(); }

    private:
        BonusButton* button;
    };

    void StartDrag(int x, int y);
    void DropAt(int x, int y);
    void ReturnCursor();
    void SetDragLook(bool on);
    // The end of the cursor's way back: the drag look of its button goes.
    static void OnCursorReturned(OpalAnimation::DisplayObject* cursorObject);
    void FinishDrop();
    // The button back to its idle look: count, enabled, z order.
    void RestoreIdle();
    OpalAnimation::DisplayObject* Child(const char* childName);

    bool dragging = false;
    bool armed = false;
    int press_x = 0;
    int press_y = 0;
    BonusDropTarget* drop_target = nullptr;          // not owned
    OpalAnimation::DisplayObject* cursor = nullptr;  // not owned; a child
    int count = 0;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    int saved_z_order = 0;
    AppEvents app_events{this};
};

// Documents create BonusButton by the name "ButtonBonus".
static const OpalAnimation::CDisplayObjectConcreteCreator<BonusButton> kBonusButtonCreator("ButtonBonus", 0);
