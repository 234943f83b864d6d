#pragma once

// "PolygonEditor": a developer's tool for drawing the hit polygons of
// "SolidPolygon" elements. Placed in a layout beside a target ("target": a
// name or path below the widget's parent), it lays itself over the target
// when F7 switches it on (the target's first descendant tagged
// "PolygonEditor" is edited in its place when there is one). Points are kept
// in the edited object's local coordinates. Presses add, grab, move, insert
// and delete points and finish polygons; the wheel zooms the target about
// the pointer, the middle button pans it; S (or a right click on empty space)
// copies the hovered polygon to the clipboard as a "SolidPolygon" element;
// R resets the view; L lays a natural cubic spline through the current
// polygon. The keys come from the application (a listener of the widget's
// own, so the application's pointer events never mix with the widget's);
// the widget takes them only while it is in a widget manager. Update thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Polygon.h"
#include "engine/math/Vector.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class NaturalCubicSpline;

class PolygonEditorWidget : public Opal::Widget {
public:
    static constexpr const char* kTypeName = "PolygonEditor";
    static constexpr float kNear = 10.0f;
    static constexpr float kMinZoom = 0.1f;

    PolygonEditorWidget();
    // Copies every field but the spline.
    PolygonEditorWidget(const PolygonEditorWidget& other);
    ~PolygonEditorWidget() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return kTypeName; }
    void Init() override;
    // Laid out again (the layout tags it to follow a display-mode change)
    // while switched off, it stands over its target where the target now
    // is; switched on, the target stays as the editing left it.
    void EvaluateLayout(bool recursive) override;
    void SetPaused(bool paused) override;

    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Opal::Widget::MouseDown;
    void MouseUp(int x, int y) override;
    using Opal::Widget::MouseUp;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int steps) override;
    void AddedToManager(Opal::WidgetManager* manager) override;
    void RemovedFromManager(Opal::WidgetManager* manager) override;
    void KeyUp(int keyCode) override;

    void Reset();
    void AttachToTarget();
    void SetZoom(float zoom);
    // The next zoom after a wheel turn: never below 0.1.
    static float NextZoom(float zoom, int steps);
    // Copies polygon `index` as a "SolidPolygon" element; nothing outside
    // the list.
    void CopyPolygonToClipboard(int index);
    static std::string FormatSolidPolygon(const Opal::Polygon& polygon);
    // Edge i joins point i and point i - 1 (edge 0 closes the outline).
    // Both answer the polygon and make it current; false when nothing is
    // near.
    bool FindPointNear(const Opal::Vector2& p, int& polygon, int& point);
    bool FindEdgeNear(const Opal::Vector2& p, int& polygon, int& edge);

    bool IsActive() const { return !IsPaused(); }
    std::vector<Opal::Polygon>& GetPolygons() { return m_polygons; }
    int GetCurrent() const { return m_current; }
    int GetHovered() const { return m_hovered; }
    float GetZoom() const { return m_zoom; }
    OpalAnimation::DisplayObject* GetEditTarget() const { return m_editTarget; }
    // The pointer in the edited object's coordinates (tests may set it).
    Opal::Vector2 PointerPosition(int x, int y);

private:
    // Hands the application's key releases to the widget.
    class Keys : public Opal::EventListener {
    public:
        explicit Keys(PolygonEditorWidget* owner) : m_owner(owner) {}
        void KeyUp(int keyCode) override { m_owner->KeyUp(keyCode); }

    private:
        PolygonEditorWidget* m_owner;
    };

    void Press(const Opal::Vector2& p, int code, int clicks);
    void Pan(const Opal::Vector2& p);

    OpalAnimation::DisplayObject* m_editTarget = nullptr;   // not owned
    OpalAnimation::DisplayObject* m_namedTarget = nullptr;  // not owned
    std::string m_targetName;
    Opal::Vector2 m_savedScale{1.0f, 1.0f};
    Opal::Vector2 m_savedPosition{0.0f, 0.0f};
    bool m_attached = false;
    std::vector<Opal::Polygon> m_polygons;
    int m_current = -1;
    int m_grabbedPoint = -1;
    int m_grabbedEdge = -1;
    int m_hovered = -1;
    Opal::Vector2 m_grabOffset{0.0f, 0.0f};
    float m_zoom = 1.0f;
    Opal::Vector2 m_panAnchor{0.0f, 0.0f};
    std::unique_ptr<NaturalCubicSpline> m_spline;
    std::unique_ptr<Keys> m_keys;
};

// Documents create PolygonEditorWidget by the name PolygonEditorWidget::kTypeName.
static const OpalAnimation::CDisplayObjectConcreteCreator<PolygonEditorWidget> kPolygonEditorWidgetCreator(
    PolygonEditorWidget::kTypeName, 0);
