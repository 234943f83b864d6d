#pragma once

// The strip of offers at the bottom of the town screen ("DockPanel"). Its
// direct DockItem children are laid out bottom-aligned in a centred row with
// "margins" (10 by default) between them. Pressing an item zooms it: it moves
// to its zoom place and grows to zoom 1 while the other items close the gap;
// the popup's "Close" zooms it out, "Buy" asks the listener (the town
// screen) to buy: a bought item shrinks away, jumps to the last visible
// place, grows back with its next offer (OnItemReturned) or stays hidden when
// its building is finished, while the visible items behind it slide one
// place forward. Every move, zoom and scale takes the zoom time (0.5 s; the
// shrink and the growth half of it each).
//
// The item zoomed last is drawn (and hit) above the others, so its popup
// covers the resting offers; the dock's children change their order for
// that, the items list does not.
//
// States: idle, zoomed (one item open) and removing (a bought item animating;
// a zoom is allowed meanwhile, a second purchase is not until it has
// returned). The items list is the dock order; only a removal changes it.
//
// Update thread only.

#include <vector>

#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class DockItem;

class DockPanelListener {
public:
    virtual ~DockPanelListener() = default;
    // The player pressed "Buy" on the zoomed item; true when the purchase
    // took place.
    virtual bool OnBuy(DockItem* item) = 0;
    // A bought item is back at its new place, before it shows again.
    virtual void OnItemReturned(DockItem* item) = 0;
};

class DockPanel : public OpalAnimation::DisplayObject, public Opal::ButtonListener {
public:
    static constexpr float kDefaultMargins = 10.0f;
    static constexpr float kDefaultZoomTime = 0.5f;

    DockPanel() = default;
    // Copies the settings; the copy lays itself out at its Init.
    DockPanel(const DockPanel& other);

    // The base element, then "margins" (any case).
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override { return "DockPanel"; }
    // Lays the items out (once: nothing when the items are collected).
    void Init() override;
    // A new size (the game's width follows the display mode) moves the row,
    // the zoom place and every item with them: the row stays centred and on
    // the dock's bottom, the zoom place in its middle. Items not being
    // removed end their moves at once, where they were heading.
    void EvaluateLayout(bool recursive) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    void OnButtonPressed(Opal::ButtonWidget* button) override;
    void OnButtonClicked(Opal::ButtonWidget* button) override;

    void ZoomIn(DockItem* item);
    void ZoomOut();
    // Zooms the open item out; false when none is open.
    bool CloseZoomed();
    // Starts the leave and return of a bought item.
    void RemoveItem(DockItem* item);
    // RemoveItem of the open item; false when none is open or one is being
    // removed already.
    bool RemoveZoomed();

    const std::vector<DockItem*>& GetItems() const { return m_items; }
    DockItem* GetZoomed() const { return m_zoomed; }
    DockItem* GetRemoving() const { return m_removing; }
    void SetListener(DockPanelListener* listener) { m_listener = listener; }
    DockPanelListener* GetListener() const { return m_listener; }
    float GetMargins() const { return m_margins; }
    float GetZoomTime() const { return m_zoomTime; }

private:
    // The item eases to its place and to zoom `zoom` over the zoom time.
    void MoveItem(DockItem* item, float x, float y, int moveEase, float zoom);
    // Where the item is heading: its zoom place when zoomed; else its rest
    // place, moved aside while another item is zoomed (as ZoomIn spreads
    // them).
    Opal::PointF TargetOf(const DockItem* item) const;

    std::vector<DockItem*> m_items;  // children, not owned
    DockItem* m_zoomed = nullptr;
    DockItem* m_removing = nullptr;
    float m_margins = kDefaultMargins;
    float m_zoomTime = kDefaultZoomTime;
    DockPanelListener* m_listener = nullptr;
    // The size the items' places were last worked out for.
    float m_laidOutWidth = 0.0f;
    float m_laidOutHeight = 0.0f;
};

// Documents create DockPanel by the name "DockPanel".
static const OpalAnimation::CDisplayObjectConcreteCreator<DockPanel> kDockPanelCreator("DockPanel", 0);
