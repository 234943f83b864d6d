#pragma once

// "ObjectEditor": a developer's tool placed in a screen's layout beside a
// group of objects, its target ("target": a name or path below the editor's
// parent; the parent when empty). Switched on and off with F7 (its paused
// state is the switch; it starts off). While on, it listens to the
// application's pointer and keys wherever they go: the object under the
// pointer among the target's editable descendants ("editable_name",
// "editable_type": lists split on ";, ") is highlighted and can be dragged,
// turned by 10 degrees (left and right arrows), mirrored (F), removed (right
// click) or, on empty space, a library object of an editable name is
// inserted (right click; digits 1-8 choose the name). Switching off puts one
// layout line per editable object on the clipboard.
//
// A removed object is deleted only when its parent owns it (at the end of
// the frame, since the pointer event may come from inside a walk of the
// tree); an object that something else owns is only taken out of the tree.
// Update thread only.

#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class ObjectLibrary;
}

class ObjectEditor : public OpalAnimation::DisplayObject, public Opal::EventListener {
public:
    static constexpr const char* kTypeName = "ObjectEditor";

    ObjectEditor();
    // Copies every field, the references included.
    ObjectEditor(const ObjectEditor& other);
    ~ObjectEditor() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return kTypeName; }
    void Init() override;

    void MouseUp(int x, int y, int button) override;
    void MouseDown(int x, int y, int button) override;
    void MouseMove(int x, int y) override;
    void KeyDown(int keyCode) override;
    void KeyUp(int keyCode) override;

    bool IsActive() const { return !IsPaused(); }
    void RefreshEditables();
    OpalAnimation::DisplayObject* PickObject(int x, int y);
    // The clipboard text: one line per editable object, in walk order.
    std::string BuildLayoutText();
    void CopyLayoutToClipboard();
    // "<name position="x, y" [rot_deg="d" ][mirror_x="1" ]/>" with the name's
    // XML specials escaped.
    static std::string FormatLayoutLine(const std::string& name, float x, float y, float rotation, bool mirror);

    OpalAnimation::DisplayObject* GetTarget() const { return m_target; }
    OpalAnimation::DisplayObject* GetCurrent() const { return m_current; }
    const std::vector<OpalAnimation::DisplayObject*>& GetEditables() const { return m_editables; }
    int GetInsertIndex() const { return m_insertIndex; }
    bool IsDragging() const { return m_dragging; }

private:
    void RemoveCurrent();
    void InsertAt(int x, int y);

    OpalAnimation::DisplayObject* m_current = nullptr;  // not owned
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    bool m_dragging = false;
    OpalAnimation::DisplayObject* m_target = nullptr;  // not owned
    Opal::ObjectLibrary* m_library = nullptr;          // not owned
    std::string m_targetName;
    std::vector<OpalAnimation::DisplayObject*> m_editables;  // not owned
    std::vector<std::string> m_editableNames;
    std::vector<std::string> m_editableTypes;
    int m_insertIndex = 0;
};

// Documents create ObjectEditor by the name ObjectEditor::kTypeName.
static const OpalAnimation::CDisplayObjectConcreteCreator<ObjectEditor> kObjectEditorCreator(ObjectEditor::kTypeName,
                                                                                             0);
