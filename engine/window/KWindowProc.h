#pragma once

// The event part of the game window's procedure: one window message becomes
// the KWindowEvent records the shell receives, in delivery order. It has no
// side effects on the window (activation, closing and cursor handling stay
// with the window), so it is tested with plain messages.

#include "engine/window/KTouchEmulation.h"
#include "engine/window/KWindowEvent.h"
#include "platform/window/KWindowMessage.h"

struct KWindowProcContext {
    bool touchMode = false;
    KTouchEmulator* touch = nullptr;  // required in touch mode
    uint32_t now = 0;                 // milliseconds, for touch time stamps
    int32_t clientWidth = 1;
    int32_t clientHeight = 1;
};

// The event a message starts as: its type (0 for messages that make none),
// the cursor position, the key and character fields and the raw parameter.
KWindowEvent makeWindowEvent(const KWindowMessage& message);

// Makes the message's events and hands them to the handler: a character
// below 256 is sent first as type 5; in touch mode mouse input becomes
// touches; a double click is preceded by a button down; after the handler
// accepts a touch, its synthetic mouse events follow; a press of Escape (not
// its repeats) is followed by the back record (type 12 with the escape key
// code), which the shell reads as the back key. False when the handler
// swallowed the message (returned false); true otherwise, also without a
// handler.
bool dispatchWindowMessage(const KWindowMessage& message, const KWindowEventHandler& handler,
                           const KWindowProcContext& context);
