#include "sources/opal/Animation/transitions/TransitionWidget.h"

#include <climits>

#include "sources/opal/shell/LayoutServices.h"

namespace Transitions {

void TransitionWidget::AddedToManager(Opal::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    CoverGameArea();
}

void TransitionWidget::CoverGameArea()
{
    SetPosition(Opal::PointF(0.0f, 0.0f), true);
    SetWidth(static_cast<float>(Opal::GetGameWidth()));
    SetHeight(static_cast<float>(Opal::GetGameHeight()));
    SetZOrder(INT_MAX);
}

void TransitionWidget::ReportComplete()
{
    if (listener != nullptr)
        listener->OnTransitionComplete();
}

}  // namespace Transitions
