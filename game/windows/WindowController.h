#pragma once

// Every pop-up window of the game is a WindowController: a short-lived,
// full-screen, invisible widget that owns the life of one dialog taken from
// its owner screen's library. It registers the dialog with the widget
// manager, plays the dialog's show lists, routes the dialog's button events
// to the owner screen, closes with the name of the clicked button as its
// result, plays the hide lists, reports the result and then detaches and
// deletes itself at the end of the frame.
//
// The dialog ignores the pointer and its buttons while its show lists play.
// When they have ended the log says "GAME: window ready: NAME": the window
// takes input from then on. "GAME: window closed: NAME" follows the end of
// its hide lists (a window torn down with its screen logs neither).
//
// Screens open windows through OpenWindow (game/windows/OpenWindow.h), which
// carries out Open, the caller's filling of the dialog, the callbacks and
// Show. The caller never deletes a window: it lives until its close ends, or
// until its screen leaves the widget manager (then OnClosed runs and no
// callback nor listener operation is called, and the owner screen is not
// touched again).
//
// The dialog is the library's own object (registered with the manager
// without ownership, so neither the manager nor the window ever deletes it)
// or, for a "DialogData" with "clone", a copy that the manager deletes at
// the end of the frame after the window detaches.
//
// Update thread only; nothing is locked.

#include <functional>
#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "engine/math/Color.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class ScreenWidget;
class WidgetManager;
}  // namespace Opal

namespace OpalAnimation {
class MutatorList;
}

// Observer of a window's life; each operation takes the dialog's name.
class WindowControllerListener {
public:
    virtual ~WindowControllerListener() = default;
    virtual void OnWindowShow(const KString& dialogName) { (void)dialogName; }
    virtual void OnWindowHide(const KString& dialogName) { (void)dialogName; }
    virtual void OnWindowShown(const KString& dialogName) { (void)dialogName; }
    virtual void OnWindowClosed(const KString& dialogName) { (void)dialogName; }
};

// A dialog element that also names the mutator lists that show and hide it
// ("mutator_show", "mutator_hide": names separated by ',', ';' or ' ') and
// whether windows show a copy of it ("clone"). Registered as "DialogData";
// modal unless "modal" says no.
class DialogData : public Opal::Dialog {
public:
    DialogData();
    DialogData(const DialogData& other) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override { return "DialogData"; }

    virtual KString GetShowMutators() const { return m_showMutators; }
    virtual KString GetHideMutators() const { return m_hideMutators; }
    virtual bool IsClone() const { return m_clone; }

private:
    KString m_showMutators;
    KString m_hideMutators;
    bool m_clone = false;
};

// Documents create DialogData by the name "DialogData".
static const OpalAnimation::CDisplayObjectConcreteCreator<DialogData> kDialogDataCreator("DialogData", 0);

class WindowController : public Opal::Widget, public Opal::DialogListener {
public:
    using Callback = std::function<void(const KString& result)>;

    // The window joins the owner's children (not owned by it) with the
    // owner's size and the tag "fullscreen". Neither pointer is owned.
    WindowController(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;
    // Releases the window's own members; never deletes the dialog.
    ~WindowController() override;

    // The dimming behind the dialog: the dim colour with its alpha times the
    // dim factor, times the dialog's world colour (it fades with the dialog).
    void Draw(Opal::Graphics* graphics) override;
    // Non-recursively also the dialog's layout (the screens re-lay out their
    // "fullscreen" children after a display-mode change).
    void EvaluateLayout(bool recursive) override;
    // Carries out an Open and a Show that came before the window was in a
    // widget tree.
    void Tick() override;
    // The screen is being torn down: the dialog's mutators stop, OnClosed
    // runs and the window detaches, without callbacks.
    void RemovedFromManager(Opal::WidgetManager* manager) override;

    // --- the window's own operations
    // Veto after loading; true here.
    virtual bool OnDialogLoaded(Opal::Dialog* dialog);
    // Whether a click on that button closes the window; true here.
    virtual bool IsCloseButton(const KString& buttonName);
    // The owner screen library's own object of that name, or none.
    virtual OpalAnimation::DisplayObject* LoadDialog(const KString& name);
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnShown() {}
    virtual void OnClosed() {}
    // A fresh copy of the owner screen's mutator list of that name, or none.
    virtual std::unique_ptr<OpalAnimation::MutatorList> FindMutator(const KString& name);

    // --- the dialog's buttons (ignored while busy)
    void OnDialogEvent(const KString& dialogName, const KString& buttonName) override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    // Loads and registers the dialog, hidden; the object the library holds
    // (also when a copy is shown), or none when it is missing, is no dialog
    // or is vetoed.
    Opal::Dialog* Open(const KString& dialogName);
    // ShowWith the lists the dialog named.
    bool Show();
    // Shows the dialog with these lists; false, and the window deletes
    // itself, when no dialog is open.
    bool ShowWith(const KString& showMutators, const KString& hideMutators);
    // Starts closing with the stored hide lists, or the override when not
    // empty; false without a dialog or when a close already runs.
    bool Close(const KString& hideOverride = KString());
    void SetOnClose(Callback callback) { m_onClose = std::move(callback); }
    void SetOnClosed(Callback callback) { m_onClosed = std::move(callback); }
    // The dialog on show, or none.
    Opal::Dialog* GetDialog() const;
    // Forces the dialog modal (true) or modeless (false) from the next Open.
    void SetModal(bool modal) { m_modalMode = modal ? kForceModal : kForceModeless; }
    // Unregisters the dialog (a copy is deleted at the end of the frame),
    // gives the keyboard back to the owner and deletes the window at the end
    // of the frame.
    void Detach();

    const KString& GetResult() const { return m_result; }
    void SetResult(const KString& result) { m_result = result; }
    bool IsBusy() const { return m_busy; }
    bool IsClosing() const { return m_closing; }
    void SetDimColor(const Opal::Color& color) { m_dimColor = color; }
    void SetDimFactor(float factor) { m_dimFactor = factor; }
    Opal::ScreenWidget* GetOwner() const { return m_owner; }
    WindowControllerListener* GetListener() const { return m_listener; }

protected:
    // Plays the named lists (",; " separated) on the dialog, in order.
    void PlayMutators(const KString& names);
    // Appends a zero-second wait for everything in front and then the step.
    void QueueAfterDialogMutators(std::function<void()> step);

private:
    enum ModalMode { kKeepModal = 0, kForceModeless = 1, kForceModal = 2 };
    enum DeferredBits { kDeferredAdd = 1, kDeferredShow = 2 };

    void RegisterDialog();
    void EndOfShow();
    void EndOfClose();
    void DetachFrom(Opal::WidgetManager* manager, bool giveFocusBack);
    void DeleteLater();

    Opal::ScreenWidget* m_owner;
    Opal::Dialog* m_dialog = nullptr;
    // Expires when the dialog is deleted under the window (a library
    // reloaded, a manager torn down).
    std::weak_ptr<OpalAnimation::DisplayObject> m_dialogAlive;
    WindowControllerListener* m_listener;
    KString m_showMutators;
    KString m_hideMutators;
    KString m_result;
    bool m_busy = false;
    bool m_closing = false;
    Opal::Color m_dimColor{0.0f, 0.0f, 0.0f, 1.0f};
    Callback m_onClose;
    Callback m_onClosed;
    bool m_clone = false;
    int m_modalMode = kKeepModal;
    int m_deferred = 0;
    float m_dimFactor = 0.5f;
    bool m_deleteQueued = false;
};

// The base of most windows: closes on a press outside a non-modal dialog
// (result ""), starts the dialog's character and blurs the owner screen's
// "BlurShader" once the dialog becomes visible, and undoes both at hide.
//
// The blur is one per screen and its windows share it: a window holds it
// from the moment its dialog shows until its hide, and the blur is switched
// on by the first window of the screen to hold it and off by the last one to
// let it go. A window that closes over another one therefore leaves the
// blur on, and a window that shows over another one does not fade it in
// again.
class WindowBase : public WindowController {
public:
    WindowBase(Opal::ScreenWidget* owner, WindowControllerListener* listener);

    void MouseDown(int x, int y) override;
    using WindowController::MouseDown;
    void OnShow() override;
    void OnHide() override;

    // Whether this window holds its screen's blur (see above).
    bool HoldsBlur() const { return m_holdsBlur; }
    // Whether any window of `owner` other than `except` that still has its
    // dialog holds the blur.
    static bool BlurHeldOn(Opal::ScreenWidget* owner, const WindowBase* except);

protected:
    // Takes (true) or lets go of (false) the screen's blur. The first window
    // to take it plays "EnableBlurVFX" on the owner's "BlurShader", the last
    // to let it go "DisableBlurVFX", both only when blur is switched on in
    // the settings; taking it twice, or letting go of it without holding it,
    // does nothing.
    void PlayBlur(bool enable);
    // Starts or stops the dialog's first "Shaman" descendant, when it has one.
    void StartCharacter(bool start);

private:
    bool m_holdsBlur = false;
};
