#pragma once

// A container that places its children one after another: in one row
// (flow 0), one column (1) or rows that wrap at the panel's width (2), with
// `padding` after every child, aligned to the start (-1), middle (0) or end
// (1), and optionally sized to its content (auto_size: -1 none, 0 width,
// 1 height, 2 both). Children that are hidden or tagged "flow_ignore" keep
// their own position and leave no gap. Registered as "FlowPanel".
//
// At Init the children lose the layout statements that assign x or y: the
// flow decides where they stand.

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class FlowPanel : public DisplayObject {
public:
    FlowPanel();
    FlowPanel(const FlowPanel&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The state attributes, "flow_dir", "padding", and "align" and
    // "auto_size" when they differ from the defaults, then the children.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    KString GetTypeName() const override { return "FlowPanel"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override;
    void InitAll() override;

    virtual int GetFlowDir() const { return flow_dir; }
    virtual void SetFlowDir(int value) { flow_dir = value; }
    virtual int GetAlign() const { return align; }
    virtual void SetAlign(int value) { align = value; }

    float GetPadding() const { return padding; }
    void SetPadding(float value) { padding = value; }
    int GetAutoSize() const { return auto_size; }
    void SetAutoSize(int value) { auto_size = value; }

private:
    static constexpr int kAutoSizeFollowFlow = -2;

    static bool TakesPart(const DisplayObject* child);
    void Flow();
    void FlowLine(bool horizontal);
    void FlowWrapped();
    // Sizes a row or column panel to the sum of its children.
    void SizeToSum();
    void SizeToExtent();

    int flow_dir = 2;
    int align = -1;
    float padding = 0.0f;
    int auto_size = -1;
};

// Documents create FlowPanel by the name "FlowPanel".
static const OpalAnimation::CDisplayObjectConcreteCreator<FlowPanel> kFlowPanelCreator("FlowPanel", 0);

}  // namespace OpalAnimation
