#pragma once

// The game's custom mouse cursors by name. When the user setting
// "CustomCursor" is on, the current cursor is drawn over the frame in place
// of the system cursor. The application shell makes one at start-up, calls
// Validate with the setting, Update once per logic step and Draw at the end of
// every frame.
//
// Nothing registers a cursor or selects a current one, so the registry stays
// empty: enabling the setting logs a warning and keeps the system cursor,
// which therefore never disappears.
//
// Update and Draw run on the update thread without the lock; only the
// destructor takes it.

#include <map>
#include <memory>

#include "engine/system/KString.h"
#include "engine/threads/KSysLock.h"

namespace Opal {

class Graphics;

// A cursor as the manager uses it.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void Update(float seconds) = 0;
    virtual void Draw(Graphics* graphics, int x, int y) = 0;
};

class CursorManager {
public:
    // Whether the game window is the foreground window and the pointer is
    // inside its client area.
    using PointerInsideQuery = bool (*)();

    CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;
    ~CursorManager();

    // Hides the system cursor when `enable`, shows it otherwise; with the
    // custom cursor on but none usable (and a game window open), logs
    // "CursorManager::Validate: WARNING : enable default custom cursor" and
    // shows the system cursor again.
    void Validate(bool enable);
    void Update(float seconds);
    // The current cursor at a point in game coordinates, only while the game
    // window is in front and the pointer inside its client area.
    void Draw(Graphics* graphics, int x, int y);

    bool IsCustomCursorEnabled() const { return custom_cursor_enabled; }
    void SetCursorShown(bool flag) { cursor_shown = flag; }
    bool IsCursorShown() const { return cursor_shown; }
    // Replaces the window query (tests); null restores the default.
    void SetPointerInsideQuery(PointerInsideQuery query);

private:
    bool HasUsableCursor() const;

    KSysLock lock;
    std::map<KString, std::unique_ptr<Cursor>> cursors;
    bool custom_cursor_enabled = false;
    bool cursor_shown = true;
    int current_index = -1;
    Cursor* current_cursor = nullptr;
    PointerInsideQuery pointer_inside;
};

}  // namespace Opal
