#pragma once

// The display object that takes part in input: it can be hovered, pressed,
// dragged, focused and disabled, and it receives one Tick per logic step from
// the widget manager (WidgetManager.h), the root of the widget tree.
//
// Besides its place in the display tree each widget keeps its child-widget
// list: the nearest widget descendants, reached from its display children
// through plain display objects only, in display order. Hit searches and the
// tick pass walk these lists alone, so plain objects between widgets cost
// nothing at input time. The list is rebuilt whenever the widget's children
// change; a rebuild during the tick pass ends the walk of that list for the
// pass.
//
// A widget joins a manager when it becomes a child widget of an attached
// widget (the manager is attached to itself) and leaves it, with its whole
// subtree, when it is removed from its container; leaving drops every
// reference the manager holds to it.
//
// Links between widgets are borrowed: the display tree owns the objects. The
// update thread only; nothing is locked.

#include <vector>

#include "engine/math/Polygon.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class WidgetManager;

// Bits that travel down the widget tree in hit searches and the tick pass. At
// each widget the incoming flags become (incoming | flags_add) & ~flags_remove.
enum WidgetFlags : int {
    // The widget receives Tick (in the manager itself: its frame update runs).
    kWidgetTicks = 1,
    // The widget and its subtree take part in pointer hit searches.
    kWidgetMouse = 2,
    // A modal layer whose remove mask holds this bit takes the focus from the
    // widgets behind its modal widget.
    kWidgetFocus = 4,
    kWidgetAllFlags = 7,
};

// The flags of one tick pass: `flags` without modal masks, `modal_flags` with
// the manager's masks applied; `past_modal` is set once the walk has reached
// the modal widget, from where `flags` apply.
struct WidgetPassRecord {
    int flags = kWidgetAllFlags;
    int modal_flags = kWidgetAllFlags;
    bool past_modal = true;
};

class Widget : public OpalAnimation::DisplayObject {
public:
    Widget();
    // Copies the display object and the input flags; the copy starts outside
    // any widget tree (no child widgets, manager or parent widget).
    Widget(const Widget& other);
    Widget& operator=(const Widget&) = delete;
    // Clears the parent link of every child widget.
    ~Widget() override;

    // The display object's element, then the attribute "disabled".
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override;

    // Geometry and visibility re-check the pointer through the manager.
    void SetPosition(const Opal::PointF& point, bool global) override;
    void SetWidth(float value) override;
    void SetHeight(float value) override;
    void SetVisible(bool flag) override;
    // The display object's outline test. The pointer runs it on many widgets
    // per event, so the outline and its bounding box are kept until the
    // world transform or the size changes, and most misses cost a box test.
    bool HitTest(int x, int y) override;

    void OnChildrenChanged() override;
    void OnAddedToParent() override;
    void OnRemovedFromParent() override;

    // --- widget operations
    // Once per tick pass; empty here.
    virtual void Tick() {}
    virtual void SetDisabled(bool flag);
    virtual bool IsDisabled() const { return disabled; }
    // Rebuilds the child-widget list from the display children.
    virtual void ClearChildWidgets();
    // False makes the widget and its subtree transparent to the pointer.
    virtual void SetAllowMouse(bool flag);
    virtual bool WantsFocus() const { return wants_focus; }
    virtual void GotFocus() { has_focus = true; }
    virtual void LostFocus() { has_focus = false; }
    virtual bool HasFocus() const { return has_focus; }
    // Input from the manager; empty here. Points are in the widget's local
    // coordinates, cut toward zero; button codes are those of MouseClickCode
    // (WidgetManager.h). The manager sends MouseDown(x, y) before
    // MouseDown(x, y, code, clicks) and MouseUp(x, y) before MouseUp(x, y, code).
    virtual void KeyChar(uint32_t codepoint) { (void)codepoint; }
    virtual void KeyDown(int keyCode) { (void)keyCode; }
    virtual void KeyUp(int keyCode) { (void)keyCode; }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(int x, int y) { (void)x, (void)y; }
    virtual void MouseDown(int x, int y, int code, int clicks) { (void)x, (void)y, (void)code, (void)clicks; }
    virtual void MouseDown(int x, int y) { (void)x, (void)y; }
    virtual void MouseUp(int x, int y, int code) { (void)x, (void)y, (void)code; }
    virtual void MouseUp(int x, int y) { (void)x, (void)y; }
    // While a button is held on the widget.
    virtual void MouseDrag(int x, int y) { (void)x, (void)y; }
    virtual void MouseWheel(int steps) { (void)steps; }
    // Hand the manager down to every child widget / detach every child widget.
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    // Whether the widget is a modal dialog: the manager puts a modal layer
    // behind it when it is registered as a dialog. Dialogs answer; false here.
    virtual bool IsModal() const { return false; }

    // --- not virtual
    void AddChildWidget(Widget* widget);
    void CollectChildWidgets(OpalAnimation::DisplayObject* object);
    // The widget at a screen point: child widgets from the last (on top) to
    // the first, the deepest widget first. `found` tells whether one was
    // found; the local point is written when asked for. The `disabled` flag
    // is not looked at (the manager drops a disabled result).
    Widget* GetWidgetAt(int x, int y, int flags, bool& found, int* localX = nullptr, int* localY = nullptr);
    // True when `a` comes before `b` in a pre-order walk of the child-widget
    // tree; false when `b` comes first or neither is met.
    bool IsBehind(const Widget* a, const Widget* b) const;
    // The tick pass over this widget and its child widgets.
    void UpdateWidgets(WidgetPassRecord& record);
    // The display object's Update when this widget's flags keep kWidgetTicks.
    void UpdateIfAllowed(WidgetPassRecord& record, float dt);

    const std::vector<Widget*>& GetChildWidgets() const { return child_widgets; }
    WidgetManager* GetWidgetManager() const { return widget_manager; }
    Widget* GetParentWidget() const { return parent_widget; }
    // The flags that reach the subtree from `incoming`.
    int ApplyFlags(int incoming) const { return (incoming | flags_add) & ~flags_remove; }

    // Set and cleared by the manager.
    bool pressed = false;
    bool mouse_over = false;
    bool has_focus = false;
    bool disabled = false;
    bool wants_focus = false;
    // Tick calls received; in the manager, the pass number.
    int tick_count = 0;
    int flags_add = 0;
    int flags_remove = 0;
    // The pass number of the last Tick.
    int last_tick = 0;

protected:
    // The manager borrows its own widget part.
    void SetWidgetManagerLink(WidgetManager* manager) { widget_manager = manager; }

private:
    friend class WidgetManager;

    Widget* FindWidgetAt(int x, int y, int flags);
    bool HiddenBetween(const Widget* child) const;
    static bool PassesClipping(OpalAnimation::DisplayObject* object, int x, int y);
    bool PointIsOnMe();
    void RehupManager();
    // Detaches the widgets of the old list that left this widget's subtree.
    void DetachDropped(const std::vector<Widget*>& previous);

    void RebuildOutline(const Opal::Transform& world);

    // The cached outline in screen coordinates, for the world matrix and
    // size it was made from.
    Opal::Polygon outline;
    float outline_matrix[16] = {};
    float outline_width = 0.0f;
    float outline_height = 0.0f;
    bool outline_valid = false;
    float outline_left = 0.0f;
    float outline_top = 0.0f;
    float outline_right = 0.0f;
    float outline_bottom = 0.0f;

    std::vector<Widget*> child_widgets;
    WidgetManager* widget_manager = nullptr;
    Widget* parent_widget = nullptr;
    bool child_widgets_changed = false;
    // The tick pass's position in child_widgets; size() means the end.
    std::size_t child_widget_cursor = 0;
};

// Documents create Widget by the name "Widget".
static const OpalAnimation::CDisplayObjectConcreteCreator<Widget> kWidgetCreator("Widget", 0);

}  // namespace Opal
