#pragma once

// What the application shell needs of the widget manager: sizing its root to
// the game area, the last pointer position and the button it holds (a mouse
// that leaves the window with a button held gets its button-up). The widgets
// issue's Opal::WidgetManager implements it (it also registers itself as an
// event listener) and registers its factory; until then the shell runs
// without one.

#include <memory>

namespace Opal {

class WidgetManagerControl {
public:
    virtual ~WidgetManagerControl() = default;
    virtual void SetRootSize(float width, float height) = 0;
    // Game coordinates.
    virtual void GetLastMousePosition(int* x, int* y) = 0;
    // The held button (1 left, 2 right, 3 middle), 0 when none.
    virtual int GetPressedButton() = 0;
};

using WidgetManagerFactory = std::unique_ptr<WidgetManagerControl> (*)();
void SetWidgetManagerFactory(WidgetManagerFactory factory);
// None without a factory.
std::unique_ptr<WidgetManagerControl> CreateWidgetManager();

}  // namespace Opal
