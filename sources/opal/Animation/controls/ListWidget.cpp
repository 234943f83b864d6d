/*
 * Builds a scrolling list from a document or from texts and turns pointer input into item events.
 * Items come from MakeObject and pass through AddItem into the scroll layer, which stacks them and
 * limits drawing and updates to the visible band. Dragging, the wheel and the scrollbar all end in
 * ScrollTo, which clamps the layer's position and copies it to the bar. Hover is tracked by
 * MouseMove, and MouseUp clicks only the hovered item, so without a listener and a widget manager
 * there is neither hover nor click. Layout has to come before SyncScrollBar, which reads the
 * layer's height.
 */
#include "sources/opal/Animation/controls/ListWidget.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/properties/Properties.h"

namespace Opal {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Lists nest inside list items: their item elements are read before the
// display object's own nesting count sees them, so they keep their own.
int& ListNesting()
{
    // One count per thread, so documents parsed on different threads do not use up each other's
    // depth.
    thread_local int depth = 0;
    return depth;
}

}  // namespace

// ---- scroll layer

ListWidgetScrollLayer::ListWidgetScrollLayer()
{
    // FindParts looks the layer up by this name, so the two must match.
    AddTypeName("ListWidgetScrollLayer");
}

void ListWidgetScrollLayer::InitAll()
{
    // This size stands only while the children initialise; LayoutItems then replaces it with the
    // size of the stack.
    if (parent != nullptr) {
        SetWidth(parent->GetWidth());
        SetHeight(parent->GetHeight());
    }
    OpalAnimation::DisplayObject::InitAll();
    LayoutItems();
}

void ListWidgetScrollLayer::LayoutItems()
{
    float top = 0.0f;
    float widest = 0.0f;
    {
        IterationScope walk(*this);
        // Heights 20, 30 and 10 give tops 0, 20 and 50 and a layer height of 60. Null entries take
        // no space.
        for (std::size_t i = 0; i < children.size(); ++i) {
            DisplayObject* c = children[i].child;
            if (c == nullptr)
                continue;
            c->SetPosition(Opal::PointF(0.0f, top), false);
            top += c->GetHeight();
            widest = std::max(widest, c->GetWidth());
        }
    }
    SetWidth(widest);
    SetHeight(top);
    // Allows VisibleRange to search by position until the children change again.
    stacked = true;
}

float ListWidgetScrollLayer::AverageChildHeight() const
{
    if (children.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const OpalAnimation::ChildEntry& entry : children)
        if (entry.child != nullptr)
            sum += entry.child->GetHeight();
    return sum / static_cast<float>(children.size());
}

void ListWidgetScrollLayer::VisibleRange(std::size_t& first, std::size_t& last) const
{
    first = 0;
    last = children.size();
    if (!stacked || parent == nullptr || !pending.empty())
        return;
    // The layer's y is zero or negative once clamped, so -y is how far the band starts below the
    // top of the stack. With y -50, a parent height of 100 and rows 20 high, the band is 50 to 150
    // and the range is rows 2 to 7 (first 2, last 8).
    const float top = -y;
    const float bottom = top + parent->GetHeight();
    auto below = [](const OpalAnimation::ChildEntry& entry, float at) {
        return entry.child != nullptr && entry.child->GetY() + entry.child->GetHeight() <= at;
    };
    // A row ending exactly at the band's top is outside, as is one starting exactly at its bottom.
    // The second search starts at first, so last can't fall below it. Both need the rows in
    // stacking order.
    first = static_cast<std::size_t>(
        std::partition_point(children.begin(), children.end(), [&](const auto& e) { return below(e, top); }) -
        children.begin());
    last = static_cast<std::size_t>(
        std::partition_point(children.begin() + static_cast<std::ptrdiff_t>(first), children.end(),
                             [&](const auto& e) { return e.child != nullptr && e.child->GetY() < bottom; }) -
        children.begin());
}

void ListWidgetScrollLayer::DrawChildren(Opal::Graphics* graphics, bool before)
{
    std::size_t first = 0;
    std::size_t last = 0;
    VisibleRange(first, last);
    IterationScope walk(*this);
    last_touched = 0;
    // The size is checked again on each turn because the range was worked out before the walk
    // began.
    for (std::size_t i = first; i < last && i < children.size(); ++i) {
        DisplayObject* c = children[i].child;
        // The pass with before set draws the rows with negative z-order and the other pass draws
        // the rest, so a row is drawn in just one of them.
        if (c == nullptr || (c->GetZOrder() < 0) != before)
            continue;
        ++last_touched;
        c->Render(graphics);
    }
}

void ListWidgetScrollLayer::UpdateChildren(float dt)
{
    std::size_t first = 0;
    std::size_t last = 0;
    VisibleRange(first, last);
    IterationScope walk(*this);
    // Rows outside the band get no Update, and the time they miss is not made up when they scroll
    // back in.
    for (std::size_t i = first; i < last && i < children.size(); ++i)
        if (DisplayObject* c = children[i].child)
            c->Update(dt);
}

// ---- list

ListWidget::ListWidget()
{
    AddTypeName("ListWidget");
    clip_children = true;
    scroll_layer = new ListWidgetScrollLayer();
    AddChild(scroll_layer, true);
}

// The listener, item references, hover and press state are left at their defaults, while
// list_library points to the same library as the source's.
ListWidget::ListWidget(const ListWidget& other)
    : Widget(other), ScrollListener(other), prototype(other.prototype), list_library(other.list_library)
{
    scroll_layer = new ListWidgetScrollLayer(*other.scroll_layer);
    AddChild(scroll_layer, true);
}

std::unique_ptr<OpalAnimation::DisplayObject> ListWidget::Clone(bool deep)
{
    std::unique_ptr<OpalAnimation::DisplayObject> copy = Widget::Clone(deep);
    auto* list = dynamic_cast<ListWidget*>(copy.get());
    // A shallow copy is returned without rows.
    if (list == nullptr || !deep || scroll_layer == nullptr)
        return copy;
    // The layer has no creator: its rows are copied here, listed as in the
    // source so that the copy reports hover and clicks too.
    IterationScope walk(*scroll_layer);
    for (const OpalAnimation::ChildEntry& entry : scroll_layer->GetChildren()) {
        if (entry.child == nullptr)
            continue;
        // A row is listed if a live reference in items points to it. This searches all of items
        // for each row, so the cost grows with the square of the row count.
        const bool listed =
            std::any_of(items.begin(), items.end(), [&](const auto& ref) { return ref.lock().get() == entry.child; });
        list->AddItem(entry.child->Clone(true), listed);
    }
    return copy;
}

void ListWidget::OnCloned(const OpalAnimation::DisplayObject* source)
{
    // The copy must not refer to the source's items or report to its listener. As this empties
    // items, Clone's rows have to be added after it has run.
    Widget::OnCloned(source);
    items.clear();
    hovered_item.reset();
    list_listener = nullptr;
    click_armed = false;
    FindParts();
}

void ListWidget::FindParts()
{
    // The bar pointer becomes null when no scrollbar is found, whereas the layer pointer keeps its
    // old value when the search fails.
    scroll_bar = dynamic_cast<ScrollbarWidget*>(FindChildOfType("Scrollbar"));
    if (auto* layer = dynamic_cast<ListWidgetScrollLayer*>(FindChildOfType("ListWidgetScrollLayer")))
        scroll_layer = layer;
}

void ListWidget::InitAll()
{
    Widget::InitAll();
    // The parts are looked up before the bar is set up, as parsing may have added a scrollbar.
    // With a bar present, each InitAll also scrolls the list back to the top.
    FindParts();
    SyncScrollBar();
}

// ---- documents

std::unique_ptr<OpalAnimation::DisplayObject> ListWidget::MakeObject(const KString& className)
{
    // A library object wins over a registered class of the same name.
    if (list_library != nullptr && list_library->GetDisplayObject(className) != nullptr)
        return list_library->Clone(className);
    return OpalAnimation::CreateDisplayObject(className.c_str());
}

void ListWidget::AddItem(std::unique_ptr<OpalAnimation::DisplayObject> item, bool listed)
{
    if (!item || scroll_layer == nullptr)
        return;
    // The layer's child list takes the item over from here; items keeps only a weak reference for
    // hover and clicks.
    OpalAnimation::DisplayObject* raw = item.release();
    scroll_layer->AddChild(raw, true);
    if (listed)
        items.push_back(raw->GetWeakRef());
}

void ListWidget::ParseListItems(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid() || scroll_layer == nullptr)
        return;
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString elementName = e.GetName();
        const bool listed = NameIs(elementName, "li");
        // An "li" is made from the prototype, while another element names its own class. One that
        // can't be made is skipped, and the rest are still read.
        std::unique_ptr<OpalAnimation::DisplayObject> item = MakeObject(listed ? prototype : elementName);
        if (!item) {
            if (listed && library != nullptr)
                Opal::LogPrintf("ListWidget::ParseListItems cannot find prototype: %s", prototype.c_str());
            continue;
        }
        // The element is parsed on top of the copied prototype, so it can change what the
        // prototype set. A nested list comes back into ListWidget::ParseDOM from here.
        item->ParseDOM(e, library);
        AddItem(std::move(item), listed);
    }
}

void ListWidget::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // Kept after parsing because ItemBatch makes its items from it too, so the library must still
    // exist then.
    list_library = library;
    if (node.IsValid()) {
        // Attributes are read before the items, since ParseListItems needs the prototype name.
        for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
            const KString attributeName = a.GetName();
            if (NameIs(attributeName, "prototype") || NameIs(attributeName, "proto"))
                prototype = a.GetValue();
            else
                GetProperties()->SetString(attributeName, a.GetValue());
        }
        std::vector<KString> itemElements;
        bool read = false;
        for (const Opal::DOMNodeIterator& e : Opal::ChildElements(node)) {
            if (!NameIs(e.GetName(), "ListItems"))
                continue;
            // Only the first "ListItems" is read, but further ones are still noted for removal.
            if (!read) {
                read = true;
                if (ListNesting() >= OpalAnimation::DisplayObject::kMaxNesting) {
                    Opal::LogPrintf("ListWidget::ParseListItems: lists nested too deep, items skipped");
                } else {
                    ++ListNesting();
                    ParseListItems(e, library);
                    --ListNesting();
                }
            }
            itemElements.push_back(e.GetName());
        }
        // Removed after the loop, so the children aren't changed while being walked, and before
        // Widget::ParseDOM, so it does not see them as children. The document itself loses these
        // elements. Names are kept as spelled because the match above ignores case.
        for (const KString& elementName : itemElements)
            while (node.RemoveChild(elementName.c_str())) {}
    }
    Widget::ParseDOM(node, library);
}

void ListWidget::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("ListWidget");
    OpalAnimation::DisplayObjectState::WriteDOM(writer, nameKey);
    writer->StartElement("ListItems");
    if (scroll_layer != nullptr)
        scroll_layer->WriteChildrenDOM(writer);
    writer->StopElement();
    {
        // The scroll layer is left out: its rows are already written under "ListItems", and a new
        // list makes its own layer.
        IterationScope walk(*this);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (OpalAnimation::DisplayObject* c = children[i].child)
                if (c != scroll_layer)
                    c->WriteDOM(writer, "name");
    }
    writer->StopElement();
}

// ---- items

void ListWidget::ItemBatch::Create(const KString& layout)
{
    if (list == nullptr)
        return;
    // The prototype is looked up once and copied for each text. The texts stay in the batch, so a
    // second Create adds them all again.
    std::unique_ptr<OpalAnimation::DisplayObject> model = list->MakeObject(list->prototype);
    if (model) {
        for (const KString& text : texts) {
            std::unique_ptr<OpalAnimation::DisplayObject> item = model->Clone(true);
            if (!item)
                continue;
            if (item->IsA("Label"))
                if (auto* label = dynamic_cast<OpalAnimation::TextArea*>(item.get()))
                    label->SetText(text);
            // Equal texts give items with equal names.
            item->SetName(text);
            if (!layout.empty())
                item->SetLayout(layout);
            list->AddItem(std::move(item), true);
        }
        if (list->scroll_layer != nullptr)
            list->scroll_layer->LayoutItems();
    }
    list->InitAll();
}

OpalAnimation::DisplayObject* ListWidget::GetItem(int index) const
{
    if (scroll_layer == nullptr || index < 0)
        return nullptr;
    // The index counts unlisted rows as well, so it is not an index into items.
    return scroll_layer->GetChildAt(static_cast<std::size_t>(index));
}

int ListWidget::GetItemCount() const
{
    return scroll_layer != nullptr ? static_cast<int>(scroll_layer->GetChildCount()) : 0;
}

void ListWidget::Rebuild()
{
    // Leaves the list empty and makes no new items. The hovered item is dropped without a leave
    // event.
    if (scroll_layer != nullptr)
        scroll_layer->RemoveAllChildren(true);
    items.clear();
    hovered_item.reset();
    SyncScrollBar();
}

// ---- scrolling

void ListWidget::ScrollTo(float to)
{
    if (scroll_layer == nullptr)
        return;
    // A layer 300 high in a list 100 high gives a range of 200, so ScrollTo(-250) stops at -200
    // and the bar gets 200. Content shorter than the list gives 0 and stays at the top; a negative
    // range would hand clamp reversed bounds.
    const float range = std::max(scroll_layer->GetHeight() - height, 0.0f);
    // NaN would pass through clamp unchanged, so it is sent to the top instead.
    const float y = std::isnan(to) ? 0.0f : std::clamp(to, -range, 0.0f);
    scroll_layer->SetPosition(Opal::PointF(scroll_layer->GetX(), y), false);
    if (scroll_bar != nullptr) {
        // Keeps OnScroll from scrolling again if the bar reports the value set here.
        syncing = true;
        scroll_bar->SetValue(-y);
        syncing = false;
    }
}

void ListWidget::SyncScrollBar()
{
    if (scroll_bar == nullptr || scroll_layer == nullptr)
        return;
    // The bar's limits are set before ScrollTo gives it a value.
    scroll_bar->SetMaximum(scroll_layer->GetHeight());
    scroll_bar->SetPageSize(height);
    scroll_bar->SetListener(this);
    ScrollTo(0.0f);
}

void ListWidget::OnScroll(const KString&, float value)
{
    // The bar counts down from the top and the layer moves up, so a bar value of 40 puts the layer
    // at -40.
    if (!syncing)
        ScrollTo(-value);
}

// ---- pointer

OpalAnimation::DisplayObject* ListWidget::Hovered() const
{
    return hovered_item.lock().get();
}

void ListWidget::MouseLeave()
{
    OpalAnimation::DisplayObject* item = Hovered();
    // Cleared before the call, so a listener that leads back here finds no hovered item and gets
    // no second leave.
    hovered_item.reset();
    if (item != nullptr && list_listener != nullptr)
        list_listener->OnListItemLeave(this, item);
}

void ListWidget::MouseMove(int, int)
{
    WidgetManager* manager = GetWidgetManager();
    if (list_listener == nullptr || manager == nullptr)
        return;
    // The position comes from the manager and the arguments are ignored, which lets MouseWheel
    // call this with zeros.
    const int px = manager->GetLastMouseX();
    const int py = manager->GetLastMouseY();
    OpalAnimation::DisplayObject* current = Hovered();
    if (current != nullptr && current->HitTest(px, py))
        return;
    hovered_item.reset();
    if (current != nullptr)
        list_listener->OnListItemLeave(this, current);
    for (const OpalAnimation::DisplayObject::WeakRef& ref : items) {
        std::shared_ptr<OpalAnimation::DisplayObject> item = ref.lock();
        if (item && item->HitTest(px, py)) {
            hovered_item = ref;
            // Checked again because the leave call above may have removed the listener.
            if (list_listener != nullptr)
                list_listener->OnListItemEnter(this, item.get());
            // The first hit ends the walk, so a listener that changed items during the call does
            // no harm to the loop.
            return;
        }
    }
}

void ListWidget::MouseDown(int x, int y, int, int)
{
    down_x = x;
    down_y = y;
    down_layer_y = scroll_layer != nullptr ? scroll_layer->GetY() : 0.0f;
    click_armed = true;
}

void ListWidget::MouseUp(int, int, int)
{
    WidgetManager* manager = GetWidgetManager();
    OpalAnimation::DisplayObject* item = Hovered();
    // The click goes to the item hovered at release, which must still be under the pointer; the
    // item under the press is not remembered.
    if (click_armed && list_listener != nullptr && item != nullptr && manager != nullptr &&
        item->HitTest(manager->GetLastMouseX(), manager->GetLastMouseY()))
        list_listener->OnListItemClicked(this, item);
}

void ListWidget::MouseDrag(int x, int y)
{
    const int dx = down_x - x;
    const int dy = down_y - y;
    // Travel of 7 and 0 gives 49 and is still a click; 5 and 5 gives 50 and is a drag. Coming back
    // does not make it a click again before the next press.
    if (dx * dx + dy * dy > kClickSlopSquared)
        click_armed = false;
    if (click_armed || scroll_layer == nullptr)
        return;
    // The layer sits where it was at the press, moved by the pointer's
    // whole travel since then.
    ScrollTo(down_layer_y - static_cast<float>(dy));
}

void ListWidget::MouseWheel(int steps)
{
    if (scroll_layer == nullptr)
        return;
    // Positive steps move towards the top: 2 steps with an average height of 20 move the layer
    // down by 20.
    ScrollTo(scroll_layer->GetY() + static_cast<float>(steps) * scroll_layer->AverageChildHeight() * 0.5f);
    // The rows moved under a resting pointer, so the hovered item is worked out again.
    MouseMove(0, 0);
}

}  // namespace Opal
