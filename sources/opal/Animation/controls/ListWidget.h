#pragma once

// A vertical list of items stacked top to bottom inside a scroll layer
// (ListWidgetScrollLayer) that the list clips and moves. Items are copies of
// a prototype (a library object or registered class, "Label" by default)
// made for each "li" element of the document's "ListItems" or for each text
// of an ItemBatch; other elements of "ListItems" are shown and stacked but
// take no part in hover and clicks. The list scrolls by dragging (once the
// pointer is more than 7 pixels from the press point the press is no longer
// a click, and the content follows the pointer from where it was at the
// press), by the wheel (half the average item height per step) and through
// an optional Scrollbar inside it, which it keeps in step. It reports hover,
// leave and click of items to its ListListener (ListListeners.h holds ready
// made ones). Other document attributes are kept as text properties of the
// list. Registered as "ListWidget".

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class ListWidget;

class ListListener {
public:
    virtual ~ListListener() = default;
    virtual void OnListItemClicked(ListWidget* list, OpalAnimation::DisplayObject* item) { (void)list, (void)item; }
    virtual void OnListItemEnter(ListWidget* list, OpalAnimation::DisplayObject* item) { (void)list, (void)item; }
    virtual void OnListItemLeave(ListWidget* list, OpalAnimation::DisplayObject* item) { (void)list, (void)item; }
};

// The layer that holds a list's items. Drawing and the update pass touch
// only the items inside the list's visible band (the items are stacked in
// child order, so the band is found by a binary search).
class ListWidgetScrollLayer : public OpalAnimation::DisplayObject {
public:
    ListWidgetScrollLayer();
    ListWidgetScrollLayer(const ListWidgetScrollLayer& other) = default;

    KString GetTypeName() const override { return "ListWidgetScrollLayer"; }
    // Takes the parent's size, initialises the items, then stacks them.
    void InitAll() override;
    void DrawChildren(Opal::Graphics* graphics, bool before) override;
    // Its children are not kept in z-order: the pass behind always runs.
    bool HasChildrenBehind() const override { return true; }
    void UpdateChildren(float dt) override;
    void OnChildrenChanged() override { stacked = false; }

    // Each child at (0, sum of the heights before it); the layer becomes as
    // wide as the widest and as high as all of them.
    void LayoutItems();
    float AverageChildHeight() const;
    // The children [first, last) that overlap the parent's visible height;
    // all of them unless the items are stacked.
    void VisibleRange(std::size_t& first, std::size_t& last) const;
    // Items touched by the last draw and update (for measurements).
    std::size_t GetLastTouched() const { return last_touched; }

private:
    // Set by LayoutItems, cleared when the children change: only then are
    // the children known to be stacked in order.
    bool stacked = false;
    std::size_t last_touched = 0;
};

class ListWidget : public Widget, public ScrollListener {
public:
    // Pointer travel (squared) after which a press is no longer a click.
    static constexpr int kClickSlopSquared = 49;

    ListWidget();
    // A fresh layer; Clone fills it with copies of the source's rows.
    ListWidget(const ListWidget& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    KString GetTypeName() const override { return "ListWidget"; }
    std::unique_ptr<OpalAnimation::DisplayObject> Clone(bool deep) override;
    void InitAll() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int steps) override;

    virtual ListListener* GetListener() const { return list_listener; }
    virtual void SetListener(ListListener* listener) { list_listener = listener; }
    void OnScroll(const KString& barName, float value) override;

    void ScrollTo(float y);
    void SyncScrollBar();
    void Rebuild();
    OpalAnimation::DisplayObject* GetItem(int index) const;
    int GetItemCount() const;
    ListWidgetScrollLayer* GetScrollLayer() const { return scroll_layer; }
    ScrollbarWidget* GetScrollBar() const { return scroll_bar; }
    const KString& GetPrototype() const { return prototype; }
    void SetPrototype(const KString& value) { prototype = value; }
    // The item objects that take part in hover and clicks, in order.
    std::size_t GetListedItemCount() const { return items.size(); }

    // Fills a list from texts: each text becomes a copy of the prototype (a
    // label shows it), named after it.
    class ItemBatch {
    public:
        explicit ItemBatch(ListWidget* target) : list(target) {}
        void Add(const KString& text) { texts.push_back(text); }
        // With a layout, each item takes it. Runs the list's InitAll.
        void Create(const KString& layout);

    private:
        ListWidget* list;
        std::vector<KString> texts;
    };

private:
    void ParseListItems(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    std::unique_ptr<OpalAnimation::DisplayObject> MakeObject(const KString& className);
    void AddItem(std::unique_ptr<OpalAnimation::DisplayObject> item, bool listed);
    OpalAnimation::DisplayObject* Hovered() const;
    void FindParts();

    ListListener* list_listener = nullptr;
    bool syncing = false;
    ScrollbarWidget* scroll_bar = nullptr;
    KString prototype = "Label";
    ListWidgetScrollLayer* scroll_layer = nullptr;
    std::vector<OpalAnimation::DisplayObject::WeakRef> items;
    OpalAnimation::DisplayObject::WeakRef hovered_item;
    bool click_armed = false;
    int down_x = 0;
    int down_y = 0;
    // The layer's y at the press: a drag places the layer relative to it.
    float down_layer_y = 0.0f;
    Opal::ObjectLibrary* list_library = nullptr;
};

// Documents create ListWidget by the name "ListWidget".
static const OpalAnimation::CDisplayObjectConcreteCreator<ListWidget> kListWidgetCreator("ListWidget", 0);

}  // namespace Opal
