#pragma once

// A whole screen: a widget the size of the game with a resource library of
// its own (whose parent is the application's library), filled from stage
// documents, and the screen object the screen manager enters and leaves. It
// hands itself in as the listener of every control inside it that has none,
// so a derived screen overrides only the listener operations it cares about,
// and indexes its sprite layers by name for "layer:path" lookups. Registered
// as "ScreenWidget".
//
// GameScreen and DisplayObject both declare a virtual Init() (and the screen
// a Cleanup()) of the same signature, which one class cannot override
// separately. ScreenEntry renames the screen's pair to EnterScreen and
// LeaveScreen and closes Init/Cleanup with final: the manager's Init enters
// the screen, while the display-object Init that InitAll runs after loading
// stays the base's, so loading a screen never enters it. An unqualified
// Init() on a screen widget does not compile; callers say which one.
//
// Stage documents that name other stages are read under an
// OpalAnimation::OpenDocumentScope: a stage that opens itself, directly or
// through others, is refused with one ERROR line.
//
// Update thread only.

#include <map>
#include <memory>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/controls/EditWidget.h"
#include "sources/opal/Animation/controls/ListWidget.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/library/store/LibraryListener.h"
#include "sources/opal/screens/GameScreen.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {
class MutatorList;
class SpriteLayer;
}  // namespace OpalAnimation

namespace Opal {

class Font;
class Image;
class Library;

// The screen-manager side of a screen widget, with Init/Cleanup renamed.
class ScreenEntry : public GameScreen {
public:
    void Init() final { EnterScreen(); }
    void Cleanup() final { LeaveScreen(); }

protected:
    virtual void EnterScreen() = 0;
    virtual void LeaveScreen() = 0;
};

class ScreenWidget : public Widget,
                     public ScreenEntry,
                     public LibraryListener,
                     public ButtonListener,
                     public EditListener,
                     public CheckboxListener,
                     public DialogListener,
                     public ListListener,
                     public ScrollListener,
                     public SliderListener {
public:
    ScreenWidget();
    // A copy for Clone: the widget state, a fresh screen part, empty layers
    // and a new library (OnCloned makes the source's its parent).
    ScreenWidget(const ScreenWidget& other);
    ScreenWidget& operator=(const ScreenWidget&) = delete;
    ~ScreenWidget() override;

    KString GetTypeName() const override { return "ScreenWidget"; }
    // "src"/"path" attributes open further stages, "Library" children fill
    // the screen's library, the rest is read as a widget through it.
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // The clone's library falls back to the source's library.
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    // Reads every top-level "Stage"/"Screen" element of the document, with
    // the document's folder as the library's current folder. A document that
    // exists but cannot be read is reported as damaged data
    // (DOMDoc::FromDataFile).
    virtual void OpenFile(const KString& path);
    virtual void LoadLibrary(bool blocking);
    virtual void ResetLibrary();
    // "layer:rest" searches the rest inside that layer first.
    OpalAnimation::DisplayObject* FindChild(const std::string& path) override;
    void OnChildrenChanged() override;
    OpalAnimation::DisplayObject* GetScreenObject() override { return this; }

    // Reports the end of the own library's loading to the manager.
    void OnLibraryFinished(Library* library) override;

    SharedItem<Image> GetImage(const KString& name);
    SharedItem<Font> GetFont(const KString& name);
    KString GetString(const KString& name);
    bool PlaySound(const KString& name);
    OpalAnimation::SpriteLayer* GetLayer(const KString& name) const;
    // A copy of the library object of that name (from `library`, else the
    // screen's), only when it is a "MutatorList".
    std::unique_ptr<OpalAnimation::MutatorList> GetMutatorList(const KString& name, Library* library = nullptr);
    bool PlayMutatorList(OpalAnimation::DisplayObject* target, const KString& name, bool front, bool clearFirst);
    bool PlayMutatorListOn(const KString& path, const KString& name);
    void PopScreen();
    void GotoScreen(const KString& name);

    Library* GetScreenLibrary() const { return screen_library.get(); }

protected:
    // Attaches to the manager's host widget and takes the focus, then OnInit.
    void EnterScreen() override;
    // OnCleanup, then detaches from the host widget.
    void LeaveScreen() override;

private:
    struct NoCaseLess {
        bool operator()(const KString& a, const KString& b) const { return KString::compareNoCase(a, b) < 0; }
    };
    void ReadStages(Opal::DOMDoc* document, const KString& path);

    std::map<KString, OpalAnimation::SpriteLayer*, NoCaseLess> layers;  // not owned
    std::unique_ptr<Library> screen_library;
};

// Documents create ScreenWidget by the name "ScreenWidget".
static const OpalAnimation::CDisplayObjectConcreteCreator<ScreenWidget> kScreenWidgetCreator("ScreenWidget", 0);

}  // namespace Opal
