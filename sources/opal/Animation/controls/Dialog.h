#pragma once

// A window of widgets that floats above the screen. Registered with the
// widget manager (AddDialog), a modal dialog takes pointer and focus from
// everything behind it. The user may drag it by any point that no control
// takes: it may stick out at most 8 pixels past each edge of the game area,
// and the grabbed point stays at least 8 pixels inside it, so a dialog
// pushed against an edge is grabbed at a new point. Its buttons without a
// listener report to the dialog (Init), which passes their presses and
// clicks on by name to its DialogListener; without one, a click closes the
// dialog (removed now, deleted at the end of the frame). Registered as
// "Dialog"; a dialog read from a document is modal unless "modal" says no.

#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class DialogListener {
public:
    virtual ~DialogListener() = default;
    // A button of the dialog was pressed.
    virtual void OnDialogEvent(const KString& dialogName, const KString& buttonName)
    {
        (void)dialogName, (void)buttonName;
    }
    // A button of the dialog was clicked.
    virtual void OnDialogButton(const KString& dialogName, const KString& buttonName)
    {
        (void)dialogName, (void)buttonName;
    }
};

class Dialog : public Widget, public ButtonListener {
public:
    // How far the dialog may leave the game area, and how far inside it the
    // grabbed point stays.
    static constexpr int kEdgeMargin = 8;

    explicit Dialog(const KString& dialogName = "", DialogListener* listener = nullptr, bool isModal = true);
    Dialog(const Dialog& other) = default;

    // The display object's element (not "disabled"), then "allow_drag",
    // "align" (centred by "center" and "middle" together) and "modal".
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    KString GetTypeName() const override { return "Dialog"; }
    // Hands the dialog to every button inside that has no listener.
    void Init() override;
    // A centred dialog is centred again: the area it stands in follows the
    // display mode.
    void EvaluateLayout(bool recursive) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    bool IsModal() const override { return modal; }

    virtual DialogListener* GetListener() const { return dialog_listener; }
    virtual void SetListener(DialogListener* listener) { dialog_listener = listener; }
    // Takes effect at the next AddDialog.
    virtual void SetModal(bool flag) { modal = flag; }

    bool GetAllowDrag() const { return allow_drag; }
    void SetAllowDrag(bool flag) { allow_drag = flag; }
    bool IsCentered() const { return centered; }
    int GetGrabX() const { return grab_x; }
    int GetGrabY() const { return grab_y; }

    void OnButtonPressedByName(const KString& buttonName) override;
    void OnButtonClickedByName(const KString& buttonName) override;

private:
    void ParseAlign(const KString& value);
    // In the middle of the covered area (Opal::GetCoveredWidth).
    void Centre();

    bool allow_drag = true;
    bool centered = false;
    DialogListener* dialog_listener = nullptr;
    bool dragging = false;
    int grab_x = 0;
    int grab_y = 0;
    bool modal = true;
};

// Documents create Dialog by the name "Dialog".
static const OpalAnimation::CDisplayObjectConcreteCreator<Dialog> kDialogCreator("Dialog", 0);

}  // namespace Opal
