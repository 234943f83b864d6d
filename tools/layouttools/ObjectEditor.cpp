/*
 * Lets a developer rearrange a target's objects on the running screen and copies the result as
 * layout lines. ParseDOM stores the names, Init finds the target, and F7 in KeyUp switches editing
 * on and off. Most of the work rests on two shared things: m_editables, the list of matching
 * objects rebuilt by RefreshEditables, and m_current, the one under the pointer, which MouseMove
 * picks from that list. The mouse and key handlers act on m_current, so whatever changes the tree
 * must rebuild the list before the next pick.
 */
#include "tools/layouttools/ObjectEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/system/VeltraAssert.h"
#include "engine/window/KWindowEvent.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tools/layouttools/AttributeReading.h"
#include "tools/layouttools/Clipboard.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

bool SameNoCase(const std::string& a, const KString& b)
{
    return KString::compareNoCaseAscii(a.c_str(), b.c_str()) == 0;
}

}  // namespace

ObjectEditor::ObjectEditor()
{
    AddTypeName(kTypeName);
    SetLayout("width=parent.width,height=parent.height");
}

// The listener base is built fresh rather than copied. The copied pointers refer to the same
// target, library and objects as the original's.
ObjectEditor::ObjectEditor(const ObjectEditor& other)
    : OpalAnimation::DisplayObject(other),
      Opal::EventListener(),
      m_current(other.m_current),
      m_lastX(other.m_lastX),
      m_lastY(other.m_lastY),
      m_dragging(other.m_dragging),
      m_target(other.m_target),
      m_library(other.m_library),
      m_targetName(other.m_targetName),
      m_editables(other.m_editables),
      m_editableNames(other.m_editableNames),
      m_editableTypes(other.m_editableTypes),
      m_insertIndex(other.m_insertIndex)
{}

ObjectEditor::~ObjectEditor()
{
    EnableEvents(false);
}

// The lists grow with each matching attribute, while a later target replaces an earlier one. The
// library is kept because InsertAt clones from it.
void ObjectEditor::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    m_library = library;
    ForEachAttributeOf(node, [this](const KString& name, const Opal::DOMAttributeIterator& a) {
        const std::string value = a.GetValue().c_str();
        if (AttributeIs(name, "target")) {
            m_targetName = value;
        } else if (AttributeIs(name, "editable_name")) {
            for (std::string& piece : SplitList(value, ";, "))
                m_editableNames.push_back(std::move(piece));
        } else if (AttributeIs(name, "editable_type")) {
            for (std::string& piece : SplitList(value, ";, "))
                m_editableTypes.push_back(std::move(piece));
        }
    });
}

// The target is looked up here, not in ParseDOM, because the search starts from the parent. A name
// that is not found can leave m_target null, which the other methods check for.
void ObjectEditor::Init()
{
    AddEventFlags(kMouseEvents | kKeyEvents);
    SetPaused(true);
    m_dragging = false;
    if (OpalAnimation::DisplayObject* parent = GetParent())
        m_target = m_targetName.empty() ? parent : parent->FindChild(m_targetName);
}

void ObjectEditor::RefreshEditables()
{
    m_editables.clear();
    if (m_target == nullptr)
        return;
    // Depth-first walk with its own stack, the target itself included. Children are pushed last to
    // first so that they are popped first to last. If target T has children A and B, and A has a
    // child C, the walk is T, A, C, B.
    std::vector<OpalAnimation::DisplayObject*> stack{m_target};
    while (!stack.empty()) {
        OpalAnimation::DisplayObject* object = stack.back();
        stack.pop_back();
        for (size_t i = object->GetChildCount(); i > 0; --i)
            if (OpalAnimation::DisplayObject* child = object->GetChildAt(i - 1))
                stack.push_back(child);
        for (const std::string& name : m_editableNames)
            if (SameNoCase(name, object->GetName()))
                m_editables.push_back(object);
        for (const std::string& type : m_editableTypes)
            if (SameNoCase(type, object->GetTypeName()))
                m_editables.push_back(object);
    }
    // Puts the object latest in the walk at the front, the order PickObject wants; BuildLayoutText
    // reads the list backwards to get the walk order again.
    std::reverse(m_editables.begin(), m_editables.end());
}

// The first hit wins, so among overlapping objects it is the one latest in the walk. Hidden
// objects are passed over.
OpalAnimation::DisplayObject* ObjectEditor::PickObject(int x, int y)
{
    for (OpalAnimation::DisplayObject* object : m_editables)
        if (object->IsVisibleInTree() && object->HitTest(x, y))
            return object;
    return nullptr;
}

void ObjectEditor::KeyUp(int keyCode)
{
    if (keyCode == K_VK_F1 + 6) {
        const bool active = IsActive();
        SetPaused(active && m_target != nullptr);
        // The tree may have changed while the editor was off, so the list is built anew on
        // switching on.
        if (IsActive())
            RefreshEditables();
        if (m_current != nullptr)
            m_current->SetHighlight(0.0f);
        if (!IsActive())
            CopyLayoutToClipboard();
        return;
    }
    // The index wraps round the names: with five of them, digit 7 gives 6 % 5 = 1, the second
    // name. The test for an empty list also prevents a division by zero.
    if (IsActive() && keyCode >= K_VK_0 + 1 && keyCode <= K_VK_0 + 8 && !m_editableNames.empty())
        m_insertIndex = (keyCode - K_VK_0 - 1) % int(m_editableNames.size());
}

void ObjectEditor::KeyDown(int keyCode)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the object editor runs on the update thread only");
    if (!IsActive() || m_current == nullptr)
        return;
    if (keyCode == K_VK_LEFT || keyCode == K_VK_RIGHT) {
        // Rotation is stored in radians, so a step converts to degrees, adds or takes 10, and
        // converts back.
        const float degrees = m_current->GetRotation() * kDegreesPerRadian + (keyCode == K_VK_LEFT ? 10.0f : -10.0f);
        m_current->SetRotation(degrees * kRadiansPerDegree);
    } else if (keyCode == K_VK_A + 5) {  // F
        m_current->SetMirrorX(!m_current->GetMirrorX());
    }
}

void ObjectEditor::MouseDown(int x, int y, int button)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the object editor runs on the update thread only");
    if (!IsActive())
        return;
    if (button == 1 && m_current != nullptr) {
        // The press point is the start from which MouseMove measures its first step.
        m_dragging = true;
        m_lastX = float(x);
        m_lastY = float(y);
    } else if (button == -1) {
        if (m_current != nullptr)
            RemoveCurrent();
        else
            InsertAt(x, y);
    }
}

// Expects m_current to be set, as MouseDown has checked. It is cleared first, so that no handler
// can reach the object after its removal.
void ObjectEditor::RemoveCurrent()
{
    OpalAnimation::DisplayObject* object = m_current;
    m_current = nullptr;
    m_dragging = false;
    if (OpalAnimation::DisplayObject* parent = object->GetParent()) {
        // Ownership is noted in the parent's child entry, so it must be read before RemoveChild
        // takes the object out.
        bool owned = false;
        for (const OpalAnimation::ChildEntry& entry : parent->GetChildren())
            if (entry.child == object)
                owned = entry.owned;
        (void)parent->RemoveChild(object);
        if (owned) {
            // Without an application there is nothing to postpone the deletion, so it happens at
            // once.
            if (Opal::OpalAppBase* app = Opal::GetApp())
                app->DeferredDelete(object);
            else
                delete object;
        }
    }
    RefreshEditables();
}

void ObjectEditor::InsertAt(int x, int y)
{
    if (m_target == nullptr || m_library == nullptr || m_editableNames.empty())
        return;
    // The wrap keeps the index valid for the present number of names.
    const size_t index = size_t(m_insertIndex) % m_editableNames.size();
    std::unique_ptr<OpalAnimation::DisplayObject> object = m_library->Clone(m_editableNames[index].c_str());
    if (!object)
        return;
    OpalAnimation::DisplayObject* added = object.release();
    // The target becomes the owner, which is why the unique_ptr was released and why RemoveCurrent
    // may later delete the object.
    m_target->AddChild(added, true);
    // Centres the object on the pointer in whole-pixel offsets: a width of 33 at x = 100 gives 100
    // - 16 = 84.
    added->SetPosition(
        Opal::PointF(float(x) - std::floor(added->GetWidth() * 0.5f), float(y) - std::floor(added->GetHeight() * 0.5f)),
        true);
    // The list must hold the new object before MouseMove picks, so that it can become current
    // without the pointer moving.
    RefreshEditables();
    MouseMove(x, y);
}

void ObjectEditor::MouseUp(int, int, int)
{
    if (IsActive())
        m_dragging = false;
}

void ObjectEditor::MouseMove(int x, int y)
{
    if (!IsActive())
        return;
    if (m_dragging && m_current != nullptr) {
        const Opal::PointF p = m_current->GetPosition(false);
        // Moves by the pointer's step rather than to the pointer, so the object keeps its place
        // under it: an object at 50, pressed at 200 and moved to 203, goes to 53. The last point
        // is then updated so that no step counts twice.
        m_current->SetPosition(Opal::PointF(p.x + float(x) - m_lastX, p.y + float(y) - m_lastY), false);
        m_lastX = float(x);
        m_lastY = float(y);
    }
    if (m_current != nullptr)
        m_current->SetHighlight(0.0f);
    // The old highlight was cleared first, so a pointer over empty space leaves nothing lit.
    m_current = PickObject(x, y);
    if (m_current != nullptr)
        m_current->SetHighlight(0.5f);
}

std::string ObjectEditor::FormatLayoutLine(const std::string& name, float x, float y, float rotation, bool mirror)
{
    std::string attributes;
    // Steps of 10 degrees stored in radians come back a hair off (-9.99999):
    // the degrees are cut toward zero only after rounding away that noise.
    const double degrees = std::round(double(rotation) * double(kDegreesPerRadian) * 1000.0) / 1000.0;
    char text[64];
    // One step to the right, about -0.174533 radians, becomes -10 after the rounding and is
    // written as -10. A rotation that rounds to zero gets no attribute.
    if (degrees != 0.0) {
        std::snprintf(text, sizeof text, "rot_deg=\"%d\" ", int(std::trunc(degrees)));
        attributes += text;
    }
    if (mirror)
        attributes += "mirror_x=\"1\" ";
    // The casts cut toward zero: 12.9 is written as 12 and -3.7 as -3.
    std::snprintf(text, sizeof text, " position=\"%d, %d\" ", int(x), int(y));
    std::string line(1, '<');
    line += EscapeXmlAttribute(name);
    line += text;
    line += attributes;
    line += "/>";
    return line;
}

std::string ObjectEditor::BuildLayoutText()
{
    std::string text;
    // Line breaks go only between entries, so an empty list gives an empty text. Positions are
    // relative to the parent, the same kind that dragging changes.
    for (auto it = m_editables.rbegin(); it != m_editables.rend(); ++it) {
        OpalAnimation::DisplayObject* object = *it;
        const Opal::PointF p = object->GetPosition(false);
        if (!text.empty())
            text += "\n";
        text += FormatLayoutLine(object->GetName().c_str(), p.x, p.y, object->GetRotation(), object->GetMirrorX());
    }
    return text;
}

void ObjectEditor::CopyLayoutToClipboard()
{
    PutTextOnClipboard(BuildLayoutText());
}

void ObjectEditor::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    if (IsActive()) {
        graphics->SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
        graphics->DrawLine(0.0f, 0.0f, GetWidth(), 0.0f);
    }
    if (m_current == nullptr)
        return;
    graphics->SetDefaultFont();
    graphics->SetColor(Opal::Color(0.0f, 0.0f, 0.0f, 1.0f));
    const Opal::PointF local = m_current->GetPosition(false);
    // The label is drawn in the editor's own coordinates, so the object's global position is
    // converted, while the numbers shown are its local ones.
    const Opal::PointF at = GlobalToLocal(m_current->GetPosition(true));
    char text[256];
    // A name too long for the buffer is cut off, not overrun.
    std::snprintf(text, sizeof text, "%s: %d x %d", m_current->GetName().c_str(), int(local.x), int(local.y));
    Opal::DrawString(*graphics, text, std::floor(at.x), std::floor(at.y), -1);
}
