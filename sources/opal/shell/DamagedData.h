#pragma once

// Data of the program's own that is there but cannot be read: a document
// whose bytes in a pack are damaged, or one that does not parse. The readers
// of the documents the program cannot do without (screen layouts, library
// documents with the windows they hold: DOMDoc::FromDataFile) report it
// here from whatever thread they run on. The application object
// (Opal::OpalAppBase) installs itself as the handler and decides on the main
// thread what follows. A missing document is never reported: callers probe
// for optional ones by opening them.

#include "engine/system/KString.h"

namespace Opal {

class DamagedDataHandler {
public:
    virtual ~DamagedDataHandler() = default;
    // Any thread; `path` names the document as it was resolved.
    virtual void OnDamagedData(const KString& path) = 0;
};

// The installed handler; none until the shell installs one, and reports are
// then dropped (the reader's own log line stays).
DamagedDataHandler* GetDamagedDataHandler();
void SetDamagedDataHandler(DamagedDataHandler* handler);
// Hands `path` to the installed handler. Any thread.
void ReportDamagedData(const KString& path);

}  // namespace Opal
