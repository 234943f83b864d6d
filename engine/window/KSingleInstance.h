#pragma once

// Single-instance activation: the first start of the program holds a lock on
// a file named after the application and listens on a local socket beside
// it; a second start finds the lock taken, asks the first one (through the
// socket) to raise its window, and quits.
//
// The files live in $XDG_RUNTIME_DIR, else in the user-data folder
// (KSystem::openUserDataFolder). Only a peer of the same user is heard. A
// copy of the process made by fork() (a message box's) keeps neither the lock
// nor the socket, so a copy that outlives the program blocks no later start.

#include "engine/system/KString.h"

namespace KSystem {

// Stores the application name (cut to 255 bytes) and the window-class name
// "__redid_wclass_<name>__" made from it. True when another instance of the
// same name runs (it has been asked to come to the front); false when this
// is the first one (it now holds the lock) or the check cannot be made.
bool activateExistingInstance(const char* appName);
// The window-class name when set, else "__redid_default_wclass_".
KString getWindowClassName();
// True once for each raise request received since the last call; the window
// calls it while pumping and brings itself to the front.
bool pollActivationRequest();
// Closes the lock and the socket (and removes the socket's file).
void releaseSingleInstance();

}  // namespace KSystem
