/*
 * Builds a list of dialogs at load time and opens the one whose row is pressed. LoadDialog takes
 * the window's dialog from its own library and has AddRows fill it from the parent libraries; each
 * row's name carries the dialog name, which OnDialogButton cuts out again and gives to OpenTested.
 * The scroller is attached once the rows are in place, is driven by OnUpdate and must be detached
 * before the dialog goes.
 */
#include "game/menuwindows/WindowDialogTest.h"

#include <string>
#include <utility>
#include <vector>

#include "game/screens/StringCompare.h"
#include "game/windows/Hints.h"
#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/library/store/Library.h"

WindowDialogTest::WindowDialogTest(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener),
      library(std::make_unique<Opal::Library>(owner != nullptr ? owner->GetScreenLibrary() : nullptr))
{
    AddTypeName("WindowDialogTest");
    // The owner's screen library is the parent, so a failed open leaves the window without its own
    // dialog and row template but does not stop construction.
    if (library->OpenRepository(kRepository))
        library->Load(true);
}

WindowDialogTest::~WindowDialogTest()
{
    // Covers a window destroyed without passing through RemovedFromManager.
    scroller.Detach();
}

OpalAnimation::DisplayObject* WindowDialogTest::LoadDialog(const KString& name)
{
    OpalAnimation::DisplayObject* dialog = library->GetDisplayObject(name);
    if (dialog != nullptr)
        AddRows(dialog);
    return dialog;
}

void WindowDialogTest::AddRows(OpalAnimation::DisplayObject* dialog)
{
    OpalAnimation::DisplayObject* list = dialog->FindChild("DialogsList");
    if (list == nullptr)
        return;
    // The window's own dialogs are not listed: the names come from the
    // parent chain only.
    for (Opal::Library* lib = library->GetParent(); lib != nullptr; lib = lib->GetParent()) {
        for (const KString& name : lib->GetDisplayObjectExportNames()) {
            OpalAnimation::DisplayObject* object = library->GetDisplayObject(name);
            if (object == nullptr || !object->IsA("Dialog"))
                continue;
            // Each row needs its own clone, as one object cannot stand in the list several times.
            // Without the template no row can be made, so the work ends here.
            std::unique_ptr<OpalAnimation::DisplayObject> row = library->Clone("WindowRow");
            if (!row)
                return;
            if (auto* label = dynamic_cast<OpalAnimation::Label*>(row->FindChild("Name")))
                label->SetText(name);
            // The row's name is the whole message: OnDialogButton gets it back as the button name
            // and also finds the row by it.
            row->SetName(KString("show!") + name);
            list->AddChild(std::move(row));
        }
    }
    list->InitAll();
    scroller.Attach(dialog, list);
}

void WindowDialogTest::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (dialogName != GetName()) {
        return;
    }
    const std::string text = buttonName.c_str();
    const std::size_t bang = text.find('!');
    // Takes exactly one '!' with "show" before it. "show!WindowOptions" has it at index 4, so the
    // dialog name starts at 5; a name with two marks or none goes to WindowBase.
    const bool show = bang != std::string::npos && text.find('!', bang + 1) == std::string::npos &&
                      Opal::StringCompare(KString(text.substr(0, bang)), "show") == 0;
    if (!show) {
        WindowBase::OnDialogButton(dialogName, buttonName);
        return;
    }
    if (IsBusy() || IsClosing())
        return;
    OpenTested(KString(text.substr(bang + 1)));
    // The lookup uses the full "show!<name>" text, the name AddRows gave the row.
    if (Opal::Dialog* dialog = GetDialog())
        if (OpalAnimation::DisplayObject* row = dialog->FindChild(text))
            if (OpalAnimation::DisplayObject* marker = row->FindChild("Marker"))
                marker->SetVisible(true);
}

void WindowDialogTest::OpenTested(const KString& name)
{
    Opal::ScreenWidget* owner = GetOwner();
    if (owner == nullptr)
        return;
    // A hint dialog opens as a hint, with its arrow and focus layer.
    OpalAnimation::DisplayObject* object = library->GetDisplayObject(name);
    WindowController* window = nullptr;
    if (object != nullptr && object->IsA("HintData"))
        window = new WindowHint(owner, nullptr);
    else
        window = new WindowBase(owner, nullptr);
    OpenWindow(name, owner, {.window = window});
}

void WindowDialogTest::OnUpdate(float dt)
{
    WindowBase::OnUpdate(dt);
    scroller.Update(dt);
}

void WindowDialogTest::RemovedFromManager(Opal::WidgetManager* manager)
{
    // Done before the base class handles the removal, while the dialog and its list are still
    // attached to the window.
    scroller.Detach();
    WindowBase::RemovedFromManager(manager);
}
