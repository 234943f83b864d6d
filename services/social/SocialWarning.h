#pragma once

// A warning box asked for by social logic. The logic may run on the game
// thread, where a blocking system box must not be opened: the box is posted
// to MainThreadJobQueue and shown when the queue is pumped.

#include "engine/system/KString.h"

// What shows the box (title, text): the system message box with one "OK"
// button by default; tests put their own. Null restores the default.
using SocialWarningPresenter = void (*)(const char* title, const char* text);
void SetSocialWarningPresenter(SocialWarningPresenter presenter);

// Posts the box; any thread.
void PostSocialWarning(const KString& title, const KString& text);
