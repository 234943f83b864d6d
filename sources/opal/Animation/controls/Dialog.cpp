/*
 * Moves a floating window under the pointer, keeps a centred one in the middle and turns button
 * events into listener calls. MouseDown stores the grabbed point, MouseDrag runs both axes through
 * DragAxis, and MouseUp ends the drag. The align attribute sets a flag that EvaluateLayout reads
 * to centre the window again. Init makes the dialog the listener of buttons that have none, which
 * is how their events get here.
 */
#include "sources/opal/Animation/controls/Dialog.h"

#include <algorithm>
#include <cmath>

#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/shell/LayoutServices.h"

namespace Opal {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

// One axis of a drag: the new place of the dialog's edge and the grabbed
// point inside it. The grabbed point is limited in floating point before it
// becomes an integer, so no size or place read from a document makes the
// conversion undefined.
void DragAxis(float position, float size, float area, float pointer, int& grab, float& place)
{
    const float margin = static_cast<float>(Dialog::kEdgeMargin);
    const float p = position + pointer;
    float n = p - static_cast<float>(grab);
    if (n < -margin)
        n = -margin;
    else if (size + n > area + margin)
        n = area - size + margin;
    // The grabbed point is worked out again from the limited place. With area 800, size 200,
    // position 600, pointer 60 and grab 30, p is 660 and n would be 630; the limit makes it 608,
    // so the grab becomes 52.
    float g = std::trunc(p - n);
    if (g < margin)
        g = margin;
    else if (g > size - 9.0f)
        g = std::trunc(size - 9.0f);
    constexpr float kLimit = 1.0e9f;
    // A NaN falls through the comparisons above unchanged, so it needs a test of its own before
    // the conversion.
    grab = std::isnan(g) ? Dialog::kEdgeMargin : static_cast<int>(std::clamp(g, -kLimit, kLimit));
    place = n;
}

}  // namespace

Dialog::Dialog(const KString& dialogName, DialogListener* listener, bool isModal)
    : dialog_listener(listener), modal(isModal)
{
    AddTypeName("Dialog");
    name = dialogName;
}

void Dialog::ParseAlign(const KString& value)
{
    bool center = false;
    bool middle = false;
    std::string words = value.c_str();
    std::size_t start = 0;
    // Empty words between two separators match nothing, so a comma followed by a space works like
    // a comma alone.
    while (start <= words.size()) {
        const std::size_t stop = words.find_first_of(",; ", start);
        const std::string word = words.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        center = center || KString::compareNoCaseAscii(word.c_str(), "center") == 0;
        middle = middle || KString::compareNoCaseAscii(word.c_str(), "middle") == 0;
        if (stop == std::string::npos)
            break;
        start = stop + 1;
    }
    if (!center || !middle)
        return;
    centered = true;
    Centre();
}

void Dialog::Centre()
{
    const float areaWidth = Opal::GetCoveredWidth();
    const float areaHeight = Opal::GetCoveredHeight();
    // Rounding down gives whole pixels: in an area 1024 wide, a dialog 301 wide lands at 512 -
    // 150.5, which becomes 361.
    SetPosition(
        Opal::PointF(std::floor(areaWidth / 2.0f - width * 0.5f), std::floor(areaHeight / 2.0f - height * 0.5f)), true);
}

void Dialog::EvaluateLayout(bool recursive)
{
    Widget::EvaluateLayout(recursive);
    // Runs after the base layout because Centre uses the width and height that stand at that
    // moment.
    if (centered)
        Centre();
}

void Dialog::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "allow_drag"))
            allow_drag = a.AsBool(false);
        else if (NameIs(attributeName, "align"))
            ParseAlign(a.GetValue());
        else if (NameIs(attributeName, "modal"))
            modal = a.AsBool(false);
    }
}

void Dialog::WriteOwnDOM(Opal::DOMWriter* writer)
{
    if (centered)
        writer->WriteAttribute("align", "center,middle");
    if (!allow_drag)
        writer->WriteAttribute("allow_drag", false);
}

void Dialog::Init()
{
    ObjectList buttons;
    GetChildrenOfType("Button", buttons, true);
    for (OpalAnimation::DisplayObject* object : buttons)
        if (auto* button = dynamic_cast<ButtonWidget*>(object))
            if (button->GetListener() == nullptr)
                button->SetListener(this);
}

void Dialog::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    // The defaulted copy constructor has copied the listener and a drag in progress; a clone
    // starts with neither.
    dialog_listener = nullptr;
    dragging = false;
}

void Dialog::MouseDown(int x, int y, int, int clicks)
{
    if (clicks != 1 || !allow_drag)
        return;
    // DragAxis adds these to the dialog's position, so they are offsets inside the dialog and not
    // places in the area.
    grab_x = x;
    grab_y = y;
    dragging = true;
}

void Dialog::MouseUp(int, int, int)
{
    dragging = false;
}

void Dialog::MouseDrag(int x, int y)
{
    if (!dragging)
        return;
    WidgetManager* manager = GetWidgetManager();
    const float areaWidth = manager != nullptr ? manager->GetWidth() : static_cast<float>(Opal::GetGameWidth());
    const float areaHeight = manager != nullptr ? manager->GetHeight() : static_cast<float>(Opal::GetGameHeight());
    float nx = 0.0f;
    float ny = 0.0f;
    DragAxis(this->x, width, areaWidth, static_cast<float>(x), grab_x, nx);
    DragAxis(this->y, height, areaHeight, static_cast<float>(y), grab_y, ny);
    SetPosition(Opal::PointF(nx, ny), true);
}

void Dialog::OnButtonPressedByName(const KString& buttonName)
{
    if (dialog_listener != nullptr)
        dialog_listener->OnDialogEvent(name, buttonName);
}

void Dialog::OnButtonClickedByName(const KString& buttonName)
{
    if (dialog_listener != nullptr) {
        // With a listener the click does not close the dialog here, and no member is touched after
        // the call.
        dialog_listener->OnDialogButton(name, buttonName);
        return;
    }
    if (WidgetManager* manager = GetWidgetManager())
        manager->RemoveDialog(this, true, true);
}

}  // namespace Opal
