#pragma once

// An invisible widget laid over a scrolling area (by default it covers its
// parent) that turns presses, drags, releases and wheel steps into calls of
// a ScrollViewListener; SpringScrollerController.h is the listener that
// scrolls. Press and release report the manager's last pointer position in
// screen coordinates; drags report pixel deltas; a wheel step is 40 pixels.
// Registered as "ScrollView".

#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class ScrollViewWidget;

class ScrollViewListener {
public:
    virtual ~ScrollViewListener() = default;
    virtual void OnViewPressed(ScrollViewWidget* view, int x, int y) = 0;
    virtual void OnViewDragged(ScrollViewWidget* view, int dx, int dy) = 0;
    virtual void OnViewReleased(ScrollViewWidget* view, int x, int y) = 0;
};

class ScrollViewWidget : public Widget {
public:
    static constexpr int kWheelStep = 40;

    ScrollViewWidget();
    ScrollViewWidget(const ScrollViewWidget& other) = default;

    KString GetTypeName() const override { return "ScrollView"; }
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int steps) override;

    ScrollViewListener* GetViewListener() const { return view_listener; }
    void SetViewListener(ScrollViewListener* listener) { view_listener = listener; }

private:
    bool dragging = false;
    int last_x = 0;
    int last_y = 0;
    ScrollViewListener* view_listener = nullptr;
};

// Documents create ScrollViewWidget by the name "ScrollView".
static const OpalAnimation::CDisplayObjectConcreteCreator<ScrollViewWidget> kScrollViewWidgetCreator("ScrollView", 0);

}  // namespace Opal
