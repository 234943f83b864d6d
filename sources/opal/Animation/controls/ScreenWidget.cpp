/*
 * Loads a screen from stage documents and connects it to its resource library, its controls and
 * the screen manager. OpenFile reads a document and passes it to ReadStages, which hands each
 * stage to ParseDOM; ParseDOM may call OpenFile again for nested stages, and fills screen_library
 * before the widgets are read through it. LoadLibrary loads the resources, and OnLibraryFinished
 * passes the end of loading on to the manager. OnChildrenChanged keeps the listeners and the layer
 * index in step with the child tree, while EnterScreen and LeaveScreen attach and detach the
 * widget.
 */
#include "sources/opal/Animation/controls/ScreenWidget.h"

#include <vector>

#include "engine/files/FileUtils.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/SpriteLayer.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

// The application's root library, as the shell installs it.
Library* ApplicationLibrary()
{
    // The cast gives null when the application object library is not a Library; the screen's
    // library is then built with a null parent.
    return dynamic_cast<Library*>(GetAppObjectLibrary());
}

// Every descendant of the type whose listener is unset gets `listener`.
template <typename Control, typename Listener>
void TakeOverListeners(OpalAnimation::DisplayObject* root, const char* type, Listener* listener)
{
    OpalAnimation::DisplayObjectContainer::ObjectList found;
    root->GetChildrenOfType(type, found, true);
    for (OpalAnimation::DisplayObject* object : found) {
        auto* control = dynamic_cast<Control*>(object);
        // A listener that is already set stays, so a control wired up elsewhere keeps reporting
        // there even though it sits inside this screen.
        if (control != nullptr && control->GetListener() == nullptr)
            control->SetListener(listener);
    }
}

}  // namespace

ScreenWidget::ScreenWidget() : screen_library(std::make_unique<Library>(ApplicationLibrary()))
{
    AddTypeName("ScreenWidget");
    SetName("_screen");
    // Without an application object the size is left as the base class set it.
    if (OpalAppBase* app = GetApp()) {
        SetWidth(static_cast<float>(app->GetGameWidth()));
        SetHeight(static_cast<float>(app->GetGameHeight()));
    }
}

ScreenWidget::ScreenWidget(const ScreenWidget& other)
    : Widget(other), screen_library(std::make_unique<Library>(other.screen_library.get()))
{}

ScreenWidget::~ScreenWidget()
{
    // LoadLibrary registers this screen as a listener, so the registration is dropped while the
    // screen is still intact.
    screen_library->RemoveAllListeners();
    layers.clear();
}

void ScreenWidget::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    const auto* screen = dynamic_cast<const ScreenWidget*>(source);
    // Replaces the library made by the copy constructor. A source that is not a ScreenWidget has
    // no library to fall back to, so the application's library becomes the parent instead.
    screen_library = std::make_unique<Library>(screen != nullptr ? screen->screen_library.get() : ApplicationLibrary());
    layers.clear();
}

void ScreenWidget::OpenFile(const KString& path)
{
    // The scope holds the file actually read, so "a" and "a.xml" are one
    // document for the cycle check.
    const KString file = DOMDoc::ResolveFileName(path);
    // The scope must outlive ReadStages, because nested stages are opened from inside it and are
    // checked against the files still open. A name that cannot be resolved is entered as given.
    OpalAnimation::OpenDocumentScope scope(file.empty() ? path : file);
    if (!scope.IsEntered())
        return;
    std::unique_ptr<DOMDoc> document(DOMDoc::FromDataFile(path));
    if (!document) {
        LogPrintf("ERROR: OpalAnimation::Stage<Base>::OpenFile() Opening %s", path.c_str());
        return;
    }
    ReadStages(document.get(), path);
}

void ScreenWidget::ReadStages(DOMDoc* document, const KString& path)
{
    // Sources inside a stage are resolved against the folder of the document that names them, so
    // the folder is pushed for each stage and popped after it.
    const KString folder = GetFileDir(path, false);
    DOMNodeIterator root = document->GetRoot();
    for (const DOMNodeIterator& child : Children(root)) {
        const KString name = child.GetName();
        if (name.compareNoCase("Stage") != 0 && name.compareNoCase("Screen") != 0)
            continue;
        // Through the member each time: a derived ParseDOM may reset the
        // library, and PopDir on a fresh one just leaves it folderless.
        screen_library->PushDir(folder);
        ParseDOM(child, screen_library.get());
        screen_library->PopDir();
    }
}

void ScreenWidget::ParseDOM(const DOMNodeIterator& node, ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    // Referenced stages are read before this node's own libraries and children, and into this same
    // screen, since OpenFile comes back to ParseDOM on this object.
    for (const DOMAttributeIterator& a : Attributes(node)) {
        const KString name = a.GetName();
        if (name.compareNoCase("src") != 0 && name.compareNoCase("path") != 0)
            continue;
        const KString value = a.GetValue();
        OpenFile(library != nullptr ? library->ResolvePath(value) : value);
    }
    // The names are kept as spelled in the document, because the match ignores case while the
    // removal below needs the name itself. Removal waits until the loop is over, so the child list
    // does not change while it is being walked.
    std::vector<KString> libraryNames;
    for (const DOMNodeIterator& child : Children(node)) {
        const KString name = child.GetName();
        if (name.compareNoCase("Library") != 0)
            continue;
        screen_library->ParseDOM(child, KString(), KString());
        libraryNames.push_back(name);
    }
    // RemoveChild is repeated until it reports nothing left, so several libraries of one name all
    // go. Otherwise the widget parser below would meet the "Library" elements among the children.
    for (const KString& name : libraryNames)
        while (node.RemoveChild(name.c_str())) {}
    Widget::ParseDOM(node, screen_library.get());
}

void ScreenWidget::LoadLibrary(bool blocking)
{
    // Listening starts before the load, so a load that finishes inside the call is still reported
    // to OnLibraryFinished.
    screen_library->AddListener(this);
    screen_library->Load(blocking);
}

void ScreenWidget::ResetLibrary()
{
    // Mutators and layer pointers are dropped before the library is replaced. The new library has
    // no listener until LoadLibrary is called again.
    ClearMutators(true);
    layers.clear();
    screen_library->RemoveAllListeners();
    screen_library = std::make_unique<Library>(ApplicationLibrary());
}

OpalAnimation::DisplayObject* ScreenWidget::FindChild(const std::string& path)
{
    const std::size_t colon = path.find(':');
    if (colon != std::string::npos) {
        // For "hud:ok" the colon is at 3, so the layer is "hud" and "ok" is searched inside it. An
        // unknown layer or a miss falls through to the normal search with the whole path, colon
        // included.
        const KString layerName(path.substr(0, colon).c_str());
        const auto it = layers.find(layerName);
        if (it != layers.end()) {
            if (OpalAnimation::DisplayObject* hit = it->second->FindChild(path.substr(colon + 1)))
                return hit;
        }
    }
    return Widget::FindChild(path);
}

void ScreenWidget::OnChildrenChanged()
{
    TakeOverListeners<ButtonWidget, ButtonListener>(this, "Button", this);
    TakeOverListeners<EditWidget, EditListener>(this, "EditBox", this);
    TakeOverListeners<Checkbox, CheckboxListener>(this, "Checkbox", this);
    TakeOverListeners<ListWidget, ListListener>(this, "ListWidget", this);
    TakeOverListeners<ScrollbarWidget, ScrollListener>(this, "Scrollbar", this);
    TakeOverListeners<Slider, SliderListener>(this, "Slider", this);
    // The index holds plain pointers into the tree, so it is rebuilt from nothing on every change;
    // an entry for a removed layer must not survive. "Layer" objects are entered first and
    // therefore win over a "CustomDrawLayer" of the same name, with case ignored.
    layers.clear();
    for (const char* type : {"Layer", "CustomDrawLayer"}) {
        OpalAnimation::DisplayObjectContainer::ObjectList found;
        GetChildrenOfType(type, found, true);
        for (OpalAnimation::DisplayObject* object : found) {
            if (auto* layer = dynamic_cast<OpalAnimation::SpriteLayer*>(object))
                layers.emplace(layer->GetName(), layer);  // the first one found wins
        }
    }
    Widget::OnChildrenChanged();
}

void ScreenWidget::OnLibraryFinished(Library* library)
{
    // The end of any other library's loading is ignored; only the screen's own library makes the
    // screen count as prepared.
    if (library == screen_library.get())
        NotifyPrepared(manager);
}

SharedItem<Image> ScreenWidget::GetImage(const KString& name)
{
    return screen_library ? screen_library->GetImage(name) : SharedItem<Image>();
}

SharedItem<Font> ScreenWidget::GetFont(const KString& name)
{
    return screen_library ? screen_library->GetFont(name) : SharedItem<Font>();
}

KString ScreenWidget::GetString(const KString& name)
{
    return screen_library ? screen_library->GetString(name) : KString();
}

bool ScreenWidget::PlaySound(const KString& name)
{
    return screen_library ? screen_library->PlaySample(name) : false;
}

OpalAnimation::SpriteLayer* ScreenWidget::GetLayer(const KString& name) const
{
    const auto it = layers.find(name);
    return it != layers.end() ? it->second : nullptr;
}

std::unique_ptr<OpalAnimation::MutatorList> ScreenWidget::GetMutatorList(const KString& name, Library* library)
{
    Library* from = library != nullptr ? library : screen_library.get();
    if (from == nullptr)
        return nullptr;
    std::unique_ptr<LibraryObject> object = from->CloneLibObject(name, true);
    // The type name is checked before the static_cast below, which does no check of its own. A
    // clone of another type is destroyed here with its unique_ptr.
    if (!object || object->GetTypeName() != KString("MutatorList"))
        return nullptr;
    return std::unique_ptr<OpalAnimation::MutatorList>(static_cast<OpalAnimation::MutatorList*>(object.release()));
}

bool ScreenWidget::PlayMutatorList(OpalAnimation::DisplayObject* target, const KString& name, bool front,
                                   bool clearFirst)
{
    // The list is fetched before anything is cleared, so an unknown name returns false and leaves
    // the target's running mutators alone. Each call plays its own clone.
    std::unique_ptr<OpalAnimation::MutatorList> list = GetMutatorList(name);
    if (target == nullptr || !list)
        return false;
    if (clearFirst)
        target->ClearMutators(false);
    return target->AddMutatorList(std::move(list), front);
}

bool ScreenWidget::PlayMutatorListOn(const KString& path, const KString& name)
{
    // The path may use the "layer:rest" form. A path that finds nothing gives a null target, which
    // PlayMutatorList answers with false.
    OpalAnimation::DisplayObject* target = FindChild(path.c_str());
    return PlayMutatorList(target, name, false, false);
}

void ScreenWidget::PopScreen()
{
    if (manager != nullptr)
        manager->Pop();
}

void ScreenWidget::GotoScreen(const KString& name)
{
    if (manager != nullptr)
        manager->PushScreen(name);
}

void ScreenWidget::EnterScreen()
{
    // The widget is attached and focused before OnInit, so a derived screen's OnInit already runs
    // inside the tree. With no manager, host or application those steps are skipped, but OnInit
    // still runs.
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a screen widget enters only on the update thread");
    if (manager != nullptr && manager->GetHostWidget() != nullptr)
        manager->GetHostWidget()->AddChild(this, true);
    if (OpalAppBase* app = GetApp()) {
        if (WidgetManager* widgets = app->GetWidgetManager())
            widgets->SetFocus(this);
    }
    OnInit();
}

void ScreenWidget::LeaveScreen()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a screen widget leaves only on the update thread");
    // Runs before the removal, so a derived screen cleans up while it is still attached. A screen
    // without a parent is not removed again.
    OnCleanup();
    if (manager != nullptr && manager->GetHostWidget() != nullptr && GetParent() != nullptr)
        manager->GetHostWidget()->RemoveChild(this);
}

}  // namespace Opal
