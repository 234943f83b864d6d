#pragma once

// One item of a carousel (CarouselPanel.h): a display object that the panel
// moves from slot to slot. The panel writes the item's index, its slot and
// target slot and tells it, after every placement, where it is
// (CarouselItemState) and how far (the fraction). The hooks are empty here;
// items that react to the carousel (the main menu's islands) override them.
// Registered as "CarouselItem"; subclasses keep answering IsA("CarouselItem").

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

enum CarouselItemState : int {
    // Shown in a side slot.
    kCarouselShown = 0,
    // At rest outside the shown slots.
    kCarouselHidden = 1,
    // Moving between the outermost shown slot and the hidden slot beyond it;
    // the fraction is how far out of view it is.
    kCarouselFading = 2,
    // At rest in the middle slot.
    kCarouselCentered = 3,
    // Moving into the middle slot; the fraction is the step's progress.
    kCarouselEntering = 4,
    // Moving out of the middle slot; the fraction is how much of the step is
    // still to go (1 at its start).
    kCarouselLeaving = 5,
};

class CarouselItem : public OpalAnimation::DisplayObject {
public:
    CarouselItem();
    CarouselItem(const CarouselItem& other) = default;

    KString GetTypeName() const override { return "CarouselItem"; }

    // --- hooks the panel calls
    // The item in the middle slot was tapped while the carousel rested.
    virtual void OnClicked() {}
    // After every placement (SetState).
    virtual void OnStateChanged(int newState, float newFraction) { (void)newState, (void)newFraction; }
    virtual void OnPressed() {}
    virtual void OnReleased() {}
    // A press that ends without a release on the item (the pointer left the
    // panel, or the press turned into a drag).
    virtual void OnPressCancelled() {}
    virtual void SetIndex(int value) { index = value; }
    virtual int GetIndex() const { return index; }

    // Stores both, then OnStateChanged.
    void SetState(int newState, float newFraction);
    int GetState() const { return state; }
    float GetStateFraction() const { return fraction; }

    int GetSlot() const { return slot; }
    int GetTargetSlot() const { return target_slot; }
    void SetSlot(int value) { slot = value; }
    void SetTargetSlot(int value) { target_slot = value; }
    // The scale the panel applied last.
    float GetCarouselScale() const { return carousel_scale; }
    void SetCarouselScale(float value) { carousel_scale = value; }

private:
    int index = -1;
    int slot = -1;
    int target_slot = -1;
    int state = kCarouselShown;
    float fraction = 1.0f;
    float carousel_scale = 1.0f;
};

// Documents create CarouselItem by the name "CarouselItem".
static const OpalAnimation::CDisplayObjectConcreteCreator<CarouselItem> kCarouselItemCreator("CarouselItem", 0);
