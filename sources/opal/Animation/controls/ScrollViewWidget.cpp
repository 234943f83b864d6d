/*
 * Turns pointer input into listener calls. A single press starts a drag, each move reports the
 * distance since the previous one, and the release ends it; without a listener the drag state is
 * still tracked.
 */
#include "sources/opal/Animation/controls/ScrollViewWidget.h"

#include "sources/opal/Animation/widgets/WidgetManager.h"

namespace Opal {

ScrollViewWidget::ScrollViewWidget()
{
    AddTypeName("ScrollView");
    SetLayout("x = 0; y = 0; width = parent.width; height = parent.height");
}

void ScrollViewWidget::OnCloned(const OpalAnimation::DisplayObject* source)
{
    // The defaulted copy constructor copies the drag state and the listener too, so a clone has to
    // drop them here.
    Widget::OnCloned(source);
    dragging = false;
    last_x = 0;
    last_y = 0;
    view_listener = nullptr;
}

void ScrollViewWidget::MouseDown(int x, int y, int, int clicks)
{
    if (clicks != 1)
        return;
    last_x = x;
    last_y = y;
    dragging = true;
    WidgetManager* manager = GetWidgetManager();
    if (view_listener != nullptr && manager != nullptr)
        view_listener->OnViewPressed(this, manager->GetLastMouseX(), manager->GetLastMouseY());
}

void ScrollViewWidget::MouseUp(int, int, int)
{
    WidgetManager* manager = GetWidgetManager();
    if (dragging && view_listener != nullptr && manager != nullptr)
        view_listener->OnViewReleased(this, manager->GetLastMouseX(), manager->GetLastMouseY());
    dragging = false;
}

void ScrollViewWidget::MouseDrag(int x, int y)
{
    if (!dragging)
        return;
    // Moving from x 100 to 107 reports 7; storing the new point keeps the next delta from counting
    // it again.
    const int dx = x - last_x;
    const int dy = y - last_y;
    last_x = x;
    last_y = y;
    if (view_listener != nullptr)
        view_listener->OnViewDragged(this, dx, dy);
}

void ScrollViewWidget::MouseWheel(int steps)
{
    // Both axes get the same delta, so 2 steps report 80 and 80, and no press is needed.
    if (view_listener != nullptr)
        view_listener->OnViewDragged(this, kWheelStep * steps, kWheelStep * steps);
}

}  // namespace Opal
