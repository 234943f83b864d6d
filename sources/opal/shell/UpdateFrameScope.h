#pragma once

// Who may touch the display-object trees, the widgets, the screens and the
// mutators (the headers say "update thread only"): the thread that runs the
// frame's update while it runs, and between frames whichever thread holds
// the loop (the main thread handles the window's events while the game
// thread waits). The application marks each frame's update with an
// UpdateFrameScope; the owners of the trees check the rule with
// VELTRA_ASSERT(Opal::MayTouchTrees(), ...) in the sanitizer builds, so a
// loader thread, or the main thread while the game thread runs a frame,
// stops the program instead of racing.

namespace Opal {

// True on the thread running the frame's update, on any thread while no
// update runs, and on a thread inside a PrivateTreeScope.
bool MayTouchTrees();

// Marks the current thread as the one running the frame's update for its
// lifetime. Scopes do not nest across threads.
class UpdateFrameScope {
public:
    UpdateFrameScope();
    ~UpdateFrameScope();
    UpdateFrameScope(const UpdateFrameScope&) = delete;
    UpdateFrameScope& operator=(const UpdateFrameScope&) = delete;

private:
    bool m_outer = false;
};

// Marks the current thread, for its lifetime, as building a tree that no
// update reaches yet (a screen read on a background thread before it is
// shown): it may touch that tree while the frame's update runs elsewhere.
// The builder hands the tree over to the update thread when it is done (a
// main-thread continuation), and touches no tree the update can reach.
// Scopes nest on one thread.
class PrivateTreeScope {
public:
    PrivateTreeScope();
    ~PrivateTreeScope();
    PrivateTreeScope(const PrivateTreeScope&) = delete;
    PrivateTreeScope& operator=(const PrivateTreeScope&) = delete;
};

}  // namespace Opal
