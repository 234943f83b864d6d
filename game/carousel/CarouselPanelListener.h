#pragma once

// What a carousel (CarouselPanel.h) tells its owner. Every operation is empty
// by default. The listener is borrowed: its owner sets it and clears it.

class CarouselPanel;
class CarouselItem;

class CarouselPanelListener {
public:
    virtual ~CarouselPanelListener() = default;
    // The item in the middle slot was tapped while the carousel rested.
    virtual void OnItemClicked(CarouselPanel* panel, CarouselItem* item) { (void)panel, (void)item; }
    // The pointer went down on an item.
    virtual void OnItemPressed(CarouselPanel* panel, CarouselItem* item) { (void)panel, (void)item; }
    // An item came to rest in the middle slot.
    virtual void OnItemCentered(CarouselPanel* panel, CarouselItem* item) { (void)panel, (void)item; }
    // The carousel came to rest.
    virtual void OnScrollStopped(CarouselPanel* panel) { (void)panel; }
    // The carousel started moving.
    virtual void OnScrollStarted(CarouselPanel* panel) { (void)panel; }
};
