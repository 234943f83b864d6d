#pragma once

// Registers "CarouselPanel" and "CarouselItem" with the display-object
// factory (priority 0).
void RegisterCarousel();
