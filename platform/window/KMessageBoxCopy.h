#pragma once

// The copy of the process that shows a message box. On X11 the window
// system's library shows a box from a copy of the process made by fork() and
// waits until that copy ends. The copy has the program's handlers of SIGTERM
// and SIGINT, which only note a stop for a main loop that the copy never
// runs: a stop signal (a session ending, a service manager) left the box, and
// the program waiting for it, up for good. So:
// - the copy of a box ends on SIGTERM or SIGINT, as a program without
//   handlers does, and it ends with the program (parent-death signal), so a
//   killed or crashed program leaves no box behind;
// - stopMessageBoxes, which the program's stop handler calls, ends the copy
//   that shows a box then (through a pidfd of it where the system has them,
//   so never a process that got its id after the library reaped it), and
//   every later box counts as not shown: the program goes on as after a
//   closed box and stops.
// A descriptor no copy may keep (the single-instance lock) is dropped by its
// owner in a fork handler of its own.
// showMessageBox (KPlatformVideo.h) is the one caller of the begin and end.

namespace KPlatform {

// The calling thread shows a box until endShowingMessageBox: a copy of the
// process it makes meanwhile is the box's. False, with nothing begun, once
// stopMessageBoxes was called.
[[nodiscard]] bool beginShowingMessageBox();
void endShowingMessageBox();

// Ends the copy that shows a box now, if any, and refuses every later box.
// Safe in a signal handler, from any thread.
void stopMessageBoxes();
// Whether stopMessageBoxes was called (since allowMessageBoxes).
bool messageBoxesStopped();
// Lets boxes show again (tests).
void allowMessageBoxes();

}  // namespace KPlatform
