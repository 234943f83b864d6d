/*
 * Tells a drag from a click by how far the pointer has moved since the press, and passes presses
 * and wheel turns to parent widgets. The check box notes the press point in MouseDown and compares
 * with it in MouseDrag. MouseUp reaches the base class only if no drag was seen.
 */
#include "game/controls/DragControls.h"

#include <cstdlib>

#include "sources/opal/Animation/widgets/WidgetManager.h"

namespace drag_rules {

bool IsButtonDrag(int pressX, int pressY, int x, int y)
{
    // Widened before subtracting, so far-apart points cannot overflow an int. A move of (4, 0)
    // gives 16 and is still a press; (3, 3) gives 18 and is a drag.
    const long long dx = static_cast<long long>(x) - pressX;
    const long long dy = static_cast<long long>(y) - pressY;
    return dx * dx + dy * dy > 16;
}

bool IsCheckboxDrag(int pressX, int pressY, int x, int y)
{
    // Each axis counts alone, so (4, 4) is still a press here.
    return std::llabs(static_cast<long long>(x) - pressX) > 4 || std::llabs(static_cast<long long>(y) - pressY) > 4;
}

void HandPressToParent(Opal::Widget* widget)
{
    if (Opal::WidgetManager* manager = widget->GetWidgetManager())
        manager->TransferPressToParent(widget);
}

void PassWheelUp(Opal::Widget* widget, int steps)
{
    for (Opal::Widget* up = widget->GetParentWidget(); up != nullptr; up = up->GetParentWidget()) {
        if (up->GetMouseVisible()) {
            up->MouseWheel(steps);
            return;
        }
    }
}

}  // namespace drag_rules

void CheckBoxDrag::MouseMove(int x, int y)
{
    Opal::Checkbox::MouseMove(x, y);
    m_dragging = false;
}

void CheckBoxDrag::MouseDown(int, int, int, int)
{
    // The base class is not called, so the press toggles nothing. The manager's coordinates are
    // used because MouseDrag compares with the same source.
    if (const Opal::WidgetManager* manager = GetWidgetManager()) {
        m_pressX = manager->GetLastMouseX();
        m_pressY = manager->GetLastMouseY();
    }
}

void CheckBoxDrag::MouseDrag(int, int)
{
    const Opal::WidgetManager* manager = GetWidgetManager();
    if (m_dragging || manager == nullptr)
        return;
    if (drag_rules::IsCheckboxDrag(m_pressX, m_pressY, manager->GetLastMouseX(), manager->GetLastMouseY()))
        m_dragging = true;
}

void CheckBoxDrag::MouseUp(int x, int y)
{
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    Opal::Checkbox::MouseUp(x, y);
}
