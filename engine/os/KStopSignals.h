#pragma once

// A stop asked for from outside the program: SIGTERM (a session ending, a
// service manager, `kill`) or SIGINT (Ctrl+C in a terminal). Once installed,
// the handlers stay for the rest of the process: a signal notes the request,
// the window turns it into a close request, and the program cleans up and
// exits as after any close (code 0). A message box that is up then ends as if
// closed, and later ones are not shown (platform/window/KMessageBoxCopy.h), so
// that the program gets on to its close. No signal ends the process on the
// spot, also not one that arrives during the clean-up or after the window
// system has gone (which would otherwise end it with 128 + the signal).

namespace KStopSignals {

// Installs the handlers for SIGTERM and SIGINT (later calls do nothing). Made
// before the window system starts, they are kept by it. False, with a log
// line, when the system refuses one.
[[nodiscard]] bool install();
// True once SIGTERM or SIGINT arrived after install (until reset).
bool requested();
// The first signal that asked for the stop; 0 when none did.
int signalNumber();
// Forgets a request (tests).
void reset();

}  // namespace KStopSignals
