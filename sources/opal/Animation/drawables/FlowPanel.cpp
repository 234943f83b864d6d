/*
 * Arranges children in a row, a column or wrapped rows, and can fit the panel to them. Init
 * removes the children's own x and y formulas, EvaluateLayout lets the base class evaluate
 * layouts, and Flow then assigns positions from the resulting sizes. A single line is sized from
 * the sum of its children before it flows, whereas wrapped rows are measured after placing, since
 * their extent depends on where the rows break.
 */
#include "sources/opal/Animation/drawables/FlowPanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace OpalAnimation {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// Only the first letter counts: "h" gives a row, "v" a column, and anything else, empty text
// included, gives wrapped rows.
int FlowFromText(const KString& value)
{
    const char c = value.empty() ? '\0' : value[0];
    return c == 'h' || c == 'H' ? 0 : c == 'v' || c == 'V' ? 1 : 2;
}

// Also decided by the first letter: "top" counts as left (-1), "middle" as centre (0), and
// "bottom" falls to the default with right (1). Empty text means left.
int AlignFromText(const KString& value)
{
    if (value.empty())
        return -1;
    switch (value[0]) {
    case 'c':
    case 'C':
    case 'm':
    case 'M': return 0;
    case 'l':
    case 'L':
    case 't':
    case 'T': return -1;
    default: return 1;
    }
}

// These tables are indexed by flow_dir, by align + 1 and by auto_size, so their order must match
// those values.
const char* const kFlowNames[] = {"horizontal", "vertical", "both"};
const char* const kAlignNames[] = {"left", "center", "right"};
const char* const kAutoSizeNames[] = {"width", "height", "both"};

}  // namespace

FlowPanel::FlowPanel()
{
    AddTypeName("FlowPanel");
    SetLayout("width=parent.width,height=parent.height");
}

void FlowPanel::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        const KString value = a.GetValue();
        if (NameIs(attributeName, "flow_dir"))
            flow_dir = FlowFromText(value);
        else if (NameIs(attributeName, "align"))
            align = AlignFromText(value);
        else if (NameIs(attributeName, "padding"))
            padding = a.AsFloat(0.0f);
        else if (NameIs(attributeName, "auto_size"))
            auto_size = NameIs(value, "height")  ? 1
                        : NameIs(value, "width") ? 0
                        : NameIs(value, "both")  ? 2
                        : a.AsBool(false)        ? kAutoSizeFollowFlow
                                                 : -1;
    }
    // Resolved after the loop because "flow_dir" may come after "auto_size". With "true" and a
    // vertical flow the result is 1, the height.
    if (auto_size == kAutoSizeFollowFlow)
        auto_size = flow_dir;
    DisplayObject::ParseDOM(node, library);
}

// Align and auto_size are written too, so that a panel read back flows as
// it did.
void FlowPanel::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    if (writer == nullptr)
        return;
    writer->StartElement("FlowPanel");
    DisplayObjectState::WriteDOM(writer, nameKey);
    writer->WriteAttribute("flow_dir", KString(kFlowNames[std::clamp(flow_dir, 0, 2)]));
    if (std::fabs(padding) >= 0.01f)
        writer->WriteAttribute("padding", padding);
    if (align != -1)
        writer->WriteAttribute("align", KString(kAlignNames[std::clamp(align + 1, 0, 2)]));
    if (auto_size >= 0 && auto_size <= 2)
        writer->WriteAttribute("auto_size", KString(kAutoSizeNames[auto_size]));
    WriteChildrenDOM(writer);
    writer->StopElement();
}

// Hidden children take up no space, and those tagged "flow_ignore" keep their own position.
bool FlowPanel::TakesPart(const DisplayObject* child)
{
    return child != nullptr && child->visible && !child->HasTag("flow_ignore");
}

void FlowPanel::Flow()
{
    if (flow_dir == 0 || flow_dir == 1)
        FlowLine(flow_dir == 0);
    else
        FlowWrapped();
}

// Places children end to end along one axis and leaves the other coordinate untouched.
void FlowPanel::FlowLine(bool horizontal)
{
    IterationScope walk(*this);
    float at = 0.0f;
    for (const ChildEntry& entry : children)
        if (TakesPart(entry.child)) {
            if (horizontal) {
                entry.child->SetX(at);
                at += entry.child->GetWidth() + padding;
            } else {
                entry.child->SetY(at);
                at += entry.child->GetHeight() + padding;
            }
        }
    const float extent = horizontal ? width : height;
    float shift = 0.0f;
    // The running position includes the padding after the last child: widths 30 and 20 with
    // padding 10 give 70, so centring in 100 shifts by 15. A line that reaches or exceeds the
    // panel's extent stays at 0.
    if (at < extent)
        shift = align == 0 ? std::floor((extent - at) * 0.5f) : align == 1 ? extent - at : 0.0f;
    if (shift == 0.0f)
        return;
    for (const ChildEntry& entry : children)
        if (TakesPart(entry.child)) {
            if (horizontal)
                entry.child->SetX(entry.child->GetX() + shift);
            else
                entry.child->SetY(entry.child->GetY() + shift);
        }
}

// Fills rows from the left, then aligns each row separately. With width 100, padding 10 and three
// children 40 wide, two land at 0 and 50 and the third starts a new row; the first row is 90 wide.
void FlowPanel::FlowWrapped()
{
    IterationScope walk(*this);
    struct Row {
        float width;
        std::size_t first, end;
    };
    std::vector<Row> rows;
    float x = 0.0f;
    float rowY = 0.0f;
    float rowHeight = 0.0f;
    std::size_t rowStart = 0;
    bool placed = false;
    // Takes off the trailing padding once a child has been placed. If the very first child is
    // wider than the panel, an empty row of width 0 is closed and the child still lands at y 0.
    auto closeRow = [&](std::size_t end) { rows.push_back(Row{placed ? x - padding : x, rowStart, end}); };
    for (std::size_t i = 0; i < children.size(); ++i) {
        DisplayObject* child = children[i].child;
        if (!TakesPart(child))
            continue;
        const float w = child->GetWidth();
        if (x + w > width) {
            closeRow(i);
            rowStart = i;
            x = 0.0f;
            rowY += rowHeight;
            rowHeight = 0.0f;
        }
        child->SetX(x);
        child->SetY(rowY);
        x += w + padding;
        // Padding is part of the row height, so rows are spaced by the same amount as neighbours
        // within a row.
        rowHeight = std::max(rowHeight, child->GetHeight() + padding);
        placed = true;
    }
    closeRow(children.size());
    for (const Row& row : rows) {
        // Unlike FlowLine, this also shifts rows that are too wide: a centred row of 120 in a
        // panel of 100 moves by -10.
        const float shift = align == 0 ? std::floor((width - row.width) * 0.5f) : align == 1 ? width - row.width : 0.0f;
        if (shift == 0.0f)
            continue;
        // The index range may include children that were skipped while placing, so each is tested
        // again.
        for (std::size_t i = row.first; i < row.end; ++i)
            if (TakesPart(children[i].child))
                children[i].child->SetX(children[i].child->GetX() + shift);
    }
}

void FlowPanel::SizeToSum()
{
    if (auto_size < 0 || flow_dir == 2)
        return;
    float w = 0.0f;
    float h = 0.0f;
    bool any = false;
    for (const ChildEntry& entry : children)
        if (TakesPart(entry.child)) {
            w += entry.child->GetWidth() + padding;
            h += entry.child->GetHeight() + padding;
            any = true;
        }
    // Two widths of 40 with padding 10 add up to 100, and removing the last padding leaves 90.
    // With no child taking part, the sum stays 0.
    if (any) {
        w -= padding;
        h -= padding;
    }
    if (auto_size == 0)
        SetWidth(w);
    else if (auto_size == 1)
        SetHeight(h);
}

// Measures the furthest right and bottom edges from the panel's origin, so it needs positions
// already set by Flow.
void FlowPanel::SizeToExtent()
{
    float w = 0.0f;
    float h = 0.0f;
    for (const ChildEntry& entry : children)
        if (TakesPart(entry.child)) {
            const Opal::PointF at = entry.child->GetPosition(false);
            w = std::max(w, at.x + entry.child->GetWidth());
            h = std::max(h, at.y + entry.child->GetHeight());
        }
    if (auto_size == 0 || auto_size == 2)
        SetWidth(w);
    if (auto_size == 1 || auto_size == 2)
        SetHeight(h);
}

void FlowPanel::Init()
{
    // Tests the tag rather than TakesPart, so hidden children lose their x and y formulas too and
    // can flow once shown. Left in place, those formulas would compete with the positions Flow
    // assigns.
    for (const ChildEntry& entry : children)
        if (entry.child != nullptr && !entry.child->HasTag("flow_ignore"))
            entry.child->SetLayout(RemoveLayoutStatements(RemoveLayoutStatements(entry.child->GetLayout(), "x"), "y"));
    SizeToSum();
}

void FlowPanel::EvaluateLayout(bool recursive)
{
    // Sizes have to be evaluated before Flow reads them. The fitted size comes last, so the rows
    // of this pass were wrapped to the previous width.
    DisplayObject::EvaluateLayout(recursive);
    Flow();
    if (flow_dir == 2 && auto_size >= 0)
        SizeToExtent();
}

void FlowPanel::InitAll()
{
    DisplayObject::InitAll();
    // Sized again before flowing, so that alignment works with the fitted extent.
    SizeToSum();
    Flow();
}

}  // namespace OpalAnimation
