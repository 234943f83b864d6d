/*
 * Gives the transitions their common placement over the game area and a single way to tell the
 * listener that a part has finished.
 */
#include "sources/opal/Animation/transitions/TransitionWidget.h"

#include <climits>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Transitions {

void TransitionWidget::AddedToManager(Opal::WidgetManager* manager)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "transitions run on the update thread only");
    Widget::AddedToManager(manager);
    // Follows the base call so that this placement and z-order are applied last.
    CoverGameArea();
}

void TransitionWidget::CoverGameArea()
{
    SetPosition(Opal::PointF(0.0f, 0.0f), true);
    SetWidth(Opal::GetCoveredWidth());
    SetHeight(Opal::GetCoveredHeight());
    SetZOrder(INT_MAX);
}

void TransitionWidget::ReportComplete()
{
    if (listener != nullptr)
        listener->OnTransitionComplete();
}

}  // namespace Transitions
