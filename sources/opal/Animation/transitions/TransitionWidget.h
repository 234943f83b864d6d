#pragma once

// A screen change is covered by a transition: a full-screen widget that first
// covers the leaving screen ("out") and, once the screens have been switched,
// uncovers the entering one ("in"). Each widget runs one part only.
//
// Protocol: the listener (the screen manager) makes the widget, calls
// SetListener, then TransitionOut or TransitionIn, then adds it on top of its
// host widget as an owned child; the part therefore starts before the widget
// is ticked or drawn. The widget advances on its own and calls the listener's
// OnTransitionComplete when its part has finished; a transition that waits for
// the entering screen polls IsReadyToFinish from Tick. The listener then
// removes the widget and hands it to the deferred deletion, so a widget never
// touches itself after it has told its listener. Update thread only.

#include "sources/opal/Animation/widgets/Widget.h"

namespace Transitions {

// Implemented by Opal::GameScreenManager.
class TransitionListener {
public:
    // The running part (out or in) has finished. Transitions that keep
    // reporting until they are removed may call it again.
    virtual void OnTransitionComplete() = 0;
    // True when no screen being switched to is still preparing.
    virtual bool IsReadyToFinish() = 0;
    virtual ~TransitionListener() = default;
};

// The state values every concrete transition keeps.
enum TransitionState : int {
    kTransitionIdle = 0,        // constructed, or its part has finished
    kTransitionUncovering = 1,  // the in part
    kTransitionCovering = 2,    // the out part
};

class TransitionWidget : public Opal::Widget {
public:
    TransitionWidget() = default;
    ~TransitionWidget() override = default;

    // The widget's behaviour, then the transition lays itself over the whole
    // game area at the global point (0, 0) and sorts above every sibling
    // (z-order INT_MAX).
    void AddedToManager(Opal::WidgetManager* manager) override;

    virtual TransitionListener* GetListener() const { return listener; }
    virtual void SetListener(TransitionListener* value) { listener = value; }
    // Starts uncovering / covering; true when started.
    virtual bool TransitionIn() = 0;
    virtual bool TransitionOut() = 0;

    // Lays the widget over the game area as AddedToManager does (for hosts
    // outside a widget manager).
    void CoverGameArea();

protected:
    // Tells the listener, when there is one, that the part has finished. The
    // caller must not touch the widget afterwards.
    void ReportComplete();

    TransitionListener* listener = nullptr;  // not owned
};

}  // namespace Transitions
