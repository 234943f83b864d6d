#pragma once

// The text-input host the edit box talks to: the installed one
// (sources/opal/shell/TextInputHost.h), else the window system's key state
// and clipboard, which keeps no text-input flag.

#include "sources/opal/shell/TextInputHost.h"

namespace Opal {

TextInputHost* GetTextInputHost();

}  // namespace Opal
