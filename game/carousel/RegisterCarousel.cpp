/*
 * Keeps both factory entries as function-local statics, so the first call registers the two types
 * and later calls add nothing.
 */
#include "game/carousel/RegisterCarousel.h"

#include "game/carousel/CarouselItem.h"
#include "game/carousel/CarouselPanel.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterCarousel()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<CarouselPanel> panel("CarouselPanel", 0);
    static const OpalAnimation::CDisplayObjectConcreteCreator<CarouselItem> item("CarouselItem", 0);
}
