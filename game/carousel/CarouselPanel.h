#pragma once

// A horizontal carousel: an odd number of item slots across the panel, the
// middle one largest, the others shrinking towards the edges, with a hidden
// slot beyond each edge. Its CarouselItem children move from slot to slot by
// dragging, by flinging, or when a side item is tapped (it scrolls to the
// middle); a tap on the middle item at rest is a click. Motion is a sequence
// of one-slot steps: within a step every item moves between its slot and its
// target slot along three natural cubic splines (centre x, scale, alpha) made
// once from the slot table (SlotCurves.h). The controller (CarouselController.h) decides
// what happens at the ends. Registered as "CarouselPanel".
//
// Document keys (ASCII case ignored): "items_shown" (3; forced odd),
// "front_scale" (1), "back_scale" (0.75), "hidden_scale" (when absent: back -
// (front - back) / max(items_shown / 2, 1)), "looped" (true), "min_speed"
// (1), "max_speed" (10), "start_item" (only above 0: the item centred at
// Init). Speeds are in slots per second.
//
// Items are laid out once, by InitAll, after the panel's and the items'
// layouts have run: the panel's width and height and the widest item set
// the slots.
//
// The update thread only; nothing is locked. Items are the panel's children
// and the item list borrows them.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/carousel/CarouselController.h"
#include "game/carousel/CarouselItem.h"
#include "game/carousel/CarouselPanelListener.h"
#include "game/carousel/SlotCurves.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

enum CarouselMotion : int {
    kMotionUnbuilt = 0,
    kMotionRest = 1,
    // After a fling, slowing down.
    kMotionCoast = 2,
    // Scrolling an item to the middle.
    kMotionSeek = 3,
    // Finishing or undoing the step a drag or a fling left.
    kMotionSettle = 4,
    kMotionDrag = 5,
};

struct CarouselSlot {
    float x = 0.0f;  // centre x in panel coordinates
    float y = 0.0f;  // centre y
    float alpha = 1.0f;
    float scale = 1.0f;
    int z_order = 0;
};

class CarouselPanel : public Opal::Widget {
public:
    // Pointer rules of a drag, a fling and a seek.
    static constexpr int kDragStartPixels = 3;
    static constexpr int kDragStartPixelsSeeking = 12;
    static constexpr uint32_t kSwipeWindowMs = 290;
    static constexpr int kSwipeMinPixels = 12;
    static constexpr float kSwipeMinPixelsPerMs = 1.6f;
    // Pixels of distance per slot-per-second of speed when seeking or settling.
    static constexpr float kPixelsPerSpeed = 75.0f;

    CarouselPanel();
    // Copies every setting, the slot table and the splines; the item list
    // stays empty (the copy collects its own children) and the controller is
    // a new one of the source's kind.
    CarouselPanel(const CarouselPanel& other);
    ~CarouselPanel() override;

    // --- display object
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The values that differ from the defaults.
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    KString GetTypeName() const override { return "CarouselPanel"; }
    void InitAll() override;
    // A new size (the game's width follows the display mode) spreads the
    // slots over it anew; the items keep their slots.
    void EvaluateLayout(bool recursive) override;
    void OnUpdate(float dt) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // --- pointer (panel coordinates)
    void MouseLeave() override;
    void MouseDown(int x, int y) override;
    using Opal::Widget::MouseDown;
    void MouseUp(int x, int y) override;
    using Opal::Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    // A fling in direction d at v pixels per millisecond; false when the
    // controller refuses it (a fixed carousel at its end).
    bool OnSwipe(int direction, float speedPixelsPerMs);

    // --- owner's operations
    // A new reset controller: looping or fixed.
    void SetLooped(bool looped);
    bool IsLooped() const { return controller->IsLooping(); }
    void ScrollToItem(int itemIndex, bool animated);
    // Brings the item to the middle slot; false when it is there already.
    bool CenterItem(CarouselItem* item, bool animated);
    // The item in the middle slot while the carousel rests; else null.
    CarouselItem* GetCenterItem() const;
    CarouselItem* GetItem(int itemIndex) const;
    int GetItemCount() const { return static_cast<int>(items.size()); }
    void SetListener(CarouselPanelListener* value) { listener = value; }
    CarouselPanelListener* GetListener() const { return listener; }

    // --- state (the controllers and tests read it)
    int GetMotion() const { return motion; }
    int GetDirection() const { return direction; }
    void SetDirection(int value) { direction = value; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    float GetMinSpeed() const { return min_speed; }
    float GetMaxSpeed() const { return max_speed; }
    int GetItemsShown() const { return items_shown; }
    int GetMiddleSlot() const { return items_shown / 2; }
    float GetFrontScale() const { return front_scale; }
    float GetBackScale() const { return back_scale; }
    float GetHiddenScale() const { return hidden_scale; }
    float GetSpacing() const { return spacing; }
    float GetItemWidth() const { return item_width; }
    CarouselItem* GetTargetItem() const { return target_item; }
    const std::vector<CarouselItem*>& GetItems() const { return items; }
    CarouselController& GetController() const { return *controller; }
    // Slot s (-1 .. items shown) is entry s + 1; outside the table the
    // nearest entry answers, and an empty table a neutral slot.
    CarouselSlot GetSlot(int slot) const;
    int GetSlotCount() const { return static_cast<int>(slots.size()); }

    // --- steps (the controllers' tools)
    // Unless the controller refuses, every item's target becomes its
    // neighbour slot in the direction.
    bool BeginStep(int stepDirection);
    // Every item reaches its target; false when that ends the motion.
    bool CommitStep();
    // Swaps every item's slot and target.
    void ReverseStep();
    // Rest: no target item, no direction, the lowest speed, controller reset.
    void Stop();

protected:
    // Milliseconds of the game clock; tests script it.
    virtual uint32_t Now() const;

private:
    void BuildSlots();
    void LayoutItems();
    void PlaceItems();
    void PlaceItem(CarouselItem* item, float position);
    void SnapItem(CarouselItem* item);
    void SetItemState(CarouselItem* item, int slot, int target, bool moving, float position);
    void SetMotion(int newMotion);
    void EndRun();
    float ClampSpeed(float value) const;
    CarouselItem* ItemAt(int x, int y);
    // The slot whose square (side item width x scale) holds the point; -2 when none.
    int SlotAt(int x, int y) const;
    CarouselItem* FindItemAtTarget(int slot) const;
    // From the panel's centre to the nearest item centre on the side the
    // items come from.
    float DistanceToNext(int fromDirection) const;
    static float ItemCentreX(const CarouselItem* item);
    void CancelPress();
    void HandleTapWhileMoving(int x, int y);

    int items_shown = 3;
    int start_item = -1;
    std::vector<CarouselItem*> items;
    std::vector<CarouselSlot> slots;
    float front_scale = 1.0f;
    float back_scale = 0.75f;
    float hidden_scale = 0.5f;
    float spacing = 1.0f;
    float item_width = 0.0f;
    SlotCurves curves;
    int motion = kMotionUnbuilt;
    std::unique_ptr<CarouselController> controller;
    CarouselPanelListener* listener = nullptr;
    CarouselItem* target_item = nullptr;
    int direction = -1;
    float speed = 1.0f;
    float max_speed = 10.0f;
    float min_speed = 1.0f;
    int last_x = 0;
    int press_x = 0;
    uint32_t press_time = 0;
    bool swipe_taken = false;
    // The item that heard OnPressed and has not yet heard the end of it.
    CarouselItem* pressed_item = nullptr;
};

// Documents create CarouselPanel by the name "CarouselPanel".
static const OpalAnimation::CDisplayObjectConcreteCreator<CarouselPanel> kCarouselPanelCreator("CarouselPanel", 0);
