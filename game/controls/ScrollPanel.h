#pragma once

// A widget that scrolls its ordinary children vertically by moving them. It
// fills its parent and clips its children unless the document says
// otherwise. It follows the application's pointer events (not the widget
// ones), so a press on a button inside it both starts the panel's drag and
// presses the button; drag buttons (DragControls.h) give up such a press
// once it moves. The content reaches down to the lowest child's bottom,
// measured at Init and at each layout evaluation; shorter content does not scroll. The children
// "ScrollDecoratorTop" and "ScrollDecoratorBottom" stay at the panel's top
// and bottom edges and fade in once the content has scrolled one decorator
// height past that end. Registered as "ScrollPanel".

#include <memory>

#include "game/controls/EasedInt.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class ScrollPanel : public Opal::Widget {
public:
    ScrollPanel();
    // The settings; the copy listens for itself and finds its decorators at
    // Init.
    ScrollPanel(const ScrollPanel& other);
    ~ScrollPanel() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "ScrollPanel"; }
    void Init() override;
    // The layout sizes the panel after Init: the limits are taken again.
    void EvaluateLayout(bool recursive) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // The application's pointer events (game coordinates).
    void OnAppMouseDown(int x, int y);
    void OnAppMouseMove(int x, int y);
    void OnAppMouseUp();
    void OnAppMouseWheel(int steps);

    int GetScrollOffset() const { return m_scroll.current; }
    const EasedInt& GetScroll() const { return m_scroll; }
    bool IsDragging() const { return m_dragging; }
    OpalAnimation::DisplayObject* GetTopDecorator() const { return m_top; }
    OpalAnimation::DisplayObject* GetBottomDecorator() const { return m_bottom; }

private:
    class Events;

    bool IsPointerOver();
    bool IsDecorator(const OpalAnimation::DisplayObject* child) const { return child == m_top || child == m_bottom; }
    void MoveChildren(int by);
    void PlaceDecorators();
    void UpdateScrollLimits();

    std::unique_ptr<Events> m_events;
    EasedInt m_scroll;
    int m_scrollStep = 50;
    float m_wheelTime = 0.25f;
    int m_lastX = 0;
    int m_lastY = 0;
    bool m_dragging = false;
    OpalAnimation::DisplayObject* m_top = nullptr;
    OpalAnimation::DisplayObject* m_bottom = nullptr;
};

// Documents create ScrollPanel by the name "ScrollPanel".
static const OpalAnimation::CDisplayObjectConcreteCreator<ScrollPanel> kScrollPanelCreator("ScrollPanel", 0);
