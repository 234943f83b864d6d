/*
 * Maintains a tree of widgets beside the display tree and runs pointer searches and tick passes
 * over it. A change of display children leads to ClearChildWidgets, which collects the nearest
 * widgets again, hands them the manager and detaches those that dropped out. Setters that affect
 * what lies under the pointer ask the manager to look again. The tick pass keeps its position in a
 * member, so a rebuild caused by a widget's Tick can end the walk instead of leaving it on stale
 * entries.
 */
#include "sources/opal/Animation/widgets/Widget.h"

#include <algorithm>
#include <cstring>

#include "sources/opal/Animation/widgets/WidgetManager.h"

namespace Opal {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

}  // namespace

Widget::Widget()
{
    AddTypeName("Widget");
    visible = true;
    mouse_visible = true;
}

// Links, cursor and cached outline are left to their default initialisers, so the first HitTest
// builds a fresh outline. last_tick is copied: a copy made after the original ticked does not tick
// in that same pass.
Widget::Widget(const Widget& other)
    : OpalAnimation::DisplayObject(other),
      pressed(other.pressed),
      mouse_over(other.mouse_over),
      has_focus(other.has_focus),
      disabled(other.disabled),
      wants_focus(other.wants_focus),
      tick_count(other.tick_count),
      flags_add(other.flags_add),
      flags_remove(other.flags_remove),
      last_tick(other.last_tick)
{}

Widget::~Widget()
{
    // A child may have been linked to another widget since, so the link is cleared just where it
    // still points here.
    for (Widget* child : child_widgets)
        if (child->parent_widget == this)
            child->parent_widget = nullptr;
}

void Widget::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (NameIs(a.GetName(), "disabled"))
            disabled = a.AsBool(false);
}

KString Widget::GetTypeName() const
{
    return "Widget";
}

// ---- geometry and visibility

void Widget::RehupManager()
{
    if (widget_manager != nullptr)
        widget_manager->RehupMouse();
}

bool Widget::PointIsOnMe()
{
    // False without a manager, which is why SetVisible and SetDisabled may use widget_manager
    // unchecked after a true result.
    return widget_manager != nullptr && HitTest(widget_manager->last_mouse_x, widget_manager->last_mouse_y);
}

void Widget::SetPosition(const Opal::PointF& point, bool global)
{
    // The base setter goes first so that the re-check sees the new geometry.
    OpalAnimation::DisplayObject::SetPosition(point, global);
    RehupManager();
}

void Widget::SetWidth(float value)
{
    OpalAnimation::DisplayObject::SetWidth(value);
    RehupManager();
}

void Widget::SetHeight(float value)
{
    OpalAnimation::DisplayObject::SetHeight(value);
    RehupManager();
}

void Widget::SetVisible(bool flag)
{
    if (visible == flag)
        return;
    visible = flag;
    // HitTest ignores visibility, so this works both for showing and for hiding. The flag must
    // already hold its new value when the manager searches again.
    if (PointIsOnMe())
        widget_manager->RehupMouse();
}

void Widget::RebuildOutline(const Opal::Transform& world)
{
    // The corners as the display object's world polygon has them.
    outline.points.clear();
    // Width 10 and height 5 moved by (100, 50) give (100, 50), (110, 50), (110, 55) and (100, 55);
    // the first point is repeated to close the outline.
    outline.points.push_back(world.TransformPoint(0.0f, 0.0f));
    outline.points.push_back(world.TransformPoint(width, 0.0f));
    outline.points.push_back(world.TransformPoint(width, height));
    outline.points.push_back(world.TransformPoint(0.0f, height));
    outline.points.push_back(outline.points.front());
    // The box starts at a real corner; starting from 0 would stretch it to the screen origin.
    outline_left = outline_right = outline.points.front().x;
    outline_top = outline_bottom = outline.points.front().y;
    for (const Opal::PointF& p : outline.points) {
        outline_left = std::min(outline_left, p.x);
        outline_right = std::max(outline_right, p.x);
        outline_top = std::min(outline_top, p.y);
        outline_bottom = std::max(outline_bottom, p.y);
    }
    // Matrix and size form the cache key that HitTest compares.
    std::memcpy(outline_matrix, world.GetMatrix().Data(), sizeof(outline_matrix));
    outline_width = width;
    outline_height = height;
    outline_valid = true;
}

bool Widget::HitTest(int x, int y)
{
    // Fetched on every call, since an ancestor's move changes this matrix without any notice to
    // this widget.
    const Opal::Transform world = GetWorldTransform();
    // Bitwise comparison: a difference that is no change (0 and -0) only
    // costs a rebuild.
    if (!outline_valid || width != outline_width || height != outline_height ||
        std::memcmp(outline_matrix, world.GetMatrix().Data(), sizeof(outline_matrix)) != 0)
        RebuildOutline(world);
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    // Points on the border pass. For a rotated widget the box is larger than the outline, so the
    // polygon test still decides.
    if (px < outline_left || px > outline_right || py < outline_top || py > outline_bottom)
        return false;
    return outline.ContainsPoint(Opal::PointF(px, py));
}

void Widget::SetDisabled(bool flag)
{
    if (disabled == flag)
        return;
    disabled = flag;
    if (widget_manager == nullptr)
        return;
    if (flag)
        widget_manager->DisableWidget(this);
    else if (PointIsOnMe())
        widget_manager->RehupMouse();
}

void Widget::SetAllowMouse(bool flag)
{
    // Removal wins over addition in ApplyFlags: 7 with kWidgetMouse removed becomes 5. Allowing
    // merely lifts this widget's own mask; a bit removed higher up stays removed.
    if (flag)
        flags_remove &= ~kWidgetMouse;
    else
        flags_remove |= kWidgetMouse;
    RehupManager();
}

// ---- the child-widget list

void Widget::OnChildrenChanged()
{
    ClearChildWidgets();
}

void Widget::OnAddedToParent()
{
    OpalAnimation::DisplayObject* parentObject = GetParent();
    if (parent_widget != nullptr || parentObject == nullptr || dynamic_cast<Widget*>(parentObject) != nullptr)
        return;
    // A plain object took this widget in: the nearest widget above it
    // collects its list again.
    for (OpalAnimation::DisplayObject* p = parentObject->GetParent(); p != nullptr; p = p->GetParent()) {
        if (p->IsA("Widget")) {
            p->OnChildrenChanged();
            return;
        }
    }
}

void Widget::OnRemovedFromParent()
{
    // The link is cleared before the old parent rebuilds, so that DetachDropped can recognise this
    // widget as dropped if it is not collected again.
    Widget* oldParentWidget = parent_widget;
    parent_widget = nullptr;
    if (oldParentWidget != nullptr && oldParentWidget != static_cast<OpalAnimation::DisplayObject*>(GetParent()))
        oldParentWidget->OnChildrenChanged();
    // Read after the rebuild above, which may already have detached this widget and left no
    // manager to leave.
    WidgetManager* manager = widget_manager;
    if (manager == nullptr)
        return;
    // Hidden from the pointer while it leaves, so that the re-checks run
    // meanwhile never hover it again.
    const bool savedMouseVisible = mouse_visible;
    mouse_visible = false;
    // DisableWidget runs while the manager link still stands. RemovedFromManager handles the
    // descendants, not this widget, so its own link is cleared last.
    manager->DisableWidget(this);
    RemovedFromManager(manager);
    mouse_visible = savedMouseVisible;
    widget_manager = nullptr;
}

void Widget::ClearChildWidgets()
{
    std::vector<Widget*> previous;
    previous.swap(child_widgets);
    // Collecting links the widgets found again back to this one; those left
    // unlinked afterwards have left the subtree.
    for (Widget* widget : previous)
        if (widget->parent_widget == this)
            widget->parent_widget = nullptr;
    // Tells a walk in UpdateWidgets that its position is no longer valid.
    child_widgets_changed = true;
    child_widget_cursor = child_widgets.size();
    CollectChildWidgets(this);
    // The cursor stays at the end of the new list: a walk under way ends.
    child_widget_cursor = child_widgets.size();
    DetachDropped(previous);
    RehupManager();
}

void Widget::DetachDropped(const std::vector<Widget*>& previous)
{
    // A widget whose plain ancestor left this widget's subtree is still in
    // its own container, so nothing else tells it that it left the tree; it
    // would keep its manager and the manager its focus.
    for (Widget* widget : previous) {
        WidgetManager* manager = widget->widget_manager;
        // Skips widgets that were linked again, have no manager or already belong to another one,
        // and the manager itself, which is its own manager.
        if (widget->parent_widget != nullptr || manager == nullptr || manager != widget_manager || widget == manager)
            continue;
        manager->DisableWidget(widget);
        widget->RemovedFromManager(manager);
        widget->widget_manager = nullptr;
    }
}

void Widget::CollectChildWidgets(OpalAnimation::DisplayObject* object)
{
    for (const OpalAnimation::ChildEntry& entry : object->GetChildren()) {
        if (entry.child == nullptr)
            continue;
        // Descent stops at a widget, whose descendants belong to its own list. If a plain panel
        // holds A and A holds B, A is added here and B is not.
        if (Widget* widget = dynamic_cast<Widget*>(entry.child))
            AddChildWidget(widget);
        else
            CollectChildWidgets(entry.child);
    }
}

void Widget::AddChildWidget(Widget* widget)
{
    child_widgets.push_back(widget);
    if (widget->widget_manager != widget_manager) {
        // The old manager is left before the new one is joined. A widget already under the same
        // manager skips both and is merely linked.
        if (widget->widget_manager != nullptr)
            widget->RemovedFromManager(widget->widget_manager);
        widget->widget_manager = widget_manager;
        if (widget_manager != nullptr)
            widget->AddedToManager(widget_manager);
    }
    widget->parent_widget = this;
}

void Widget::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : child_widgets) {
        child->widget_manager = manager;
        child->AddedToManager(manager);
    }
}

void Widget::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : child_widgets) {
        // The manager drops the child before the child's link is cleared. The widget this is
        // called on is left to the caller.
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->widget_manager = nullptr;
    }
}

// ---- hit search

bool Widget::HiddenBetween(const Widget* child) const
{
    // The walk includes this widget and ends at its parent widget, or at the top when it has none,
    // so hidden plain objects above the widget where a search starts count too.
    for (const OpalAnimation::DisplayObject* p = child->GetParent(); p != nullptr && p != parent_widget;
         p = p->GetParent())
        if (!p->visible)
            return true;
    return false;
}

bool Widget::PassesClipping(OpalAnimation::DisplayObject* object, int x, int y)
{
    if (object->GetClipIgnore())
        return true;
    // An ancestor that clips must contain the point itself, even where the object's own outline
    // does.
    for (OpalAnimation::DisplayObject* p = object->GetParent(); p != nullptr; p = p->GetParent())
        if (p->GetClipChildren() && !p->HitTest(x, y))
            return false;
    return true;
}

Widget* Widget::FindWidgetAt(int x, int y, int flags)
{
    const int own = ApplyFlags(flags);
    const Widget* modal = widget_manager != nullptr ? widget_manager->modal_widget : nullptr;
    bool behindModal = false;
    // Later children lie on top, so the list is read backwards; the test before the decrement also
    // copes with an empty list.
    for (std::size_t i = child_widgets.size(); i-- > 0;) {
        Widget* child = child_widgets[i];
        int childFlags = child->ApplyFlags(own);
        // Applies to children listed before the modal widget. With flags 7 and a remove mask of 2
        // the result is 5, which lacks kWidgetMouse, so that subtree is skipped. A set behindModal
        // implies a manager, as modal is null without one.
        if (behindModal)
            childFlags = (childFlags | widget_manager->modal_add) & ~widget_manager->modal_remove;
        const bool skipped = (childFlags & kWidgetMouse) == 0 || !child->visible || HiddenBetween(child);
        if (!skipped) {
            // Descendants are tried before the child's own outline, since they may reach outside
            // it.
            if (Widget* deeper = child->FindWidgetAt(x, y, childFlags))
                return deeper;
            if (child->GetMouseVisible() && child->HitTest(x, y) && PassesClipping(child, x, y))
                return child;
        }
        // Set after the modal widget was searched, so its own flags stay unmasked.
        if (child == modal)
            behindModal = true;
    }
    return nullptr;
}

Widget* Widget::GetWidgetAt(int x, int y, int flags, bool& found, int* localX, int* localY)
{
    Widget* result = FindWidgetAt(x, y, flags);
    found = result != nullptr;
    // When nothing is found, the local coordinates are left as the caller had them.
    if (result != nullptr && (localX != nullptr || localY != nullptr)) {
        const Opal::PointF local = result->GlobalToLocal(Opal::PointF(static_cast<float>(x), static_cast<float>(y)));
        if (localX != nullptr)
            *localX = static_cast<int>(local.x);
        if (localY != nullptr)
            *localY = static_cast<int>(local.y);
    }
    return result;
}

namespace {

// 1 when `a` is met first, 2 when `b` is, 0 when neither is met.
int FirstMet(const Widget* root, const Widget* a, const Widget* b)
{
    for (const Widget* child : root->GetChildWidgets()) {
        // A widget is compared before its descendants, so a parent counts as behind its children.
        // The root itself is not compared, and equal arguments give 1 once met.
        if (child == a)
            return 1;
        if (child == b)
            return 2;
        if (const int met = FirstMet(child, a, b))
            return met;
    }
    return 0;
}

}  // namespace

bool Widget::IsBehind(const Widget* a, const Widget* b) const
{
    return FirstMet(this, a, b) == 1;
}

// ---- tick pass

void Widget::UpdateWidgets(WidgetPassRecord& record)
{
    // The flags are restored on leaving so that siblings start from the parent's values.
    // past_modal is not, because it must carry on to the widgets that follow.
    const int savedFlags = record.flags;
    const int savedModalFlags = record.modal_flags;
    record.flags = ApplyFlags(record.flags);
    record.modal_flags = ApplyFlags(record.modal_flags);
    if (widget_manager == nullptr) {
        record.flags = savedFlags;
        record.modal_flags = savedModalFlags;
        return;
    }
    // If the modal masks remove kWidgetTicks, 7 becomes 6: widgets before the modal one do not
    // tick, while it and those after it use 7.
    const int effective = record.past_modal ? record.flags : record.modal_flags;
    const int pass = widget_manager->tick_count;
    if ((effective & kWidgetTicks) != 0 && last_tick != pass) {
        // Marked before Tick, so a second visit in the same pass does not tick again. A new widget
        // holds 0 here and thus needs a nonzero pass number to tick.
        last_tick = pass;
        Tick();
        ++tick_count;
    }
    {
        IterationScope walk(*this);
        for (child_widget_cursor = 0; child_widget_cursor < child_widgets.size();) {
            Widget* child = child_widgets[child_widget_cursor];
            child_widgets_changed = false;
            // The manager is tested again because Tick or an earlier child may have detached this
            // widget. The switch precedes the child's update so that the modal widget itself runs
            // unmasked.
            if (widget_manager != nullptr && child == widget_manager->modal_widget)
                record.past_modal = true;
            child->UpdateWidgets(record);
            // If a child's Tick rebuilds this list to 4 entries, the cursor is set to 4 and the
            // flag is true, so nothing is added and the loop ends.
            if (!child_widgets_changed)
                ++child_widget_cursor;
        }
    }
    // Placed after the block so that the iteration scope has ended first.
    FlushPending();
    // Should a child have re-entered this widget's pass, the outer walk finds the flag set and the
    // cursor at the end, and stops.
    child_widgets_changed = true;
    record.flags = savedFlags;
    record.modal_flags = savedModalFlags;
}

void Widget::UpdateIfAllowed(WidgetPassRecord& record, float dt)
{
    // Applies this widget's masks to the record's flags without storing them, so the record is
    // unchanged for the caller.
    const int effective = record.past_modal ? ApplyFlags(record.flags) : ApplyFlags(record.modal_flags);
    if ((effective & kWidgetTicks) != 0)
        OpalAnimation::DisplayObject::Update(dt);
}

}  // namespace Opal
