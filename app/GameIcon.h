#pragma once

// The game's window icon: four rounded bricks (red, green, blue, gold) on a
// transparent 32 x 32 square, drawn here so no image file is needed.

class KWindow;

// Sets the icon of the window's system window; nothing without one.
void setGameIcon(KWindow* window);
