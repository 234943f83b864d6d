/*
 * Names the item's type and stores a new state before its hook runs.
 */
#include "game/carousel/CarouselItem.h"

CarouselItem::CarouselItem()
{
    AddTypeName("CarouselItem");
}

void CarouselItem::SetState(int newState, float newFraction)
{
    state = newState;
    fraction = newFraction;
    OnStateChanged(newState, newFraction);
}
