/*
 * Switches between the system cursor and one drawn with the frame. Validate stores the setting
 * that Update and Draw test later, together with cursor_shown and the current cursor. Draw also
 * asks the pointer query, which by default reads the window and mouse state from KSystem.
 */
#include "sources/opal/cursor/CursorManager.h"

#include <mutex>

#include "engine/system/VeltraAssert.h"
#include "engine/window/KTouchEmulation.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

bool PointerInsideGameWindow()
{
    KWindow* window = KSystem::getGameWindow();
    if (window == nullptr || !window->isForeground())
        return false;
    const int32_t x = KSystem::getMouseX();
    const int32_t y = KSystem::getMouseY();
    // Width and height are exclusive bounds: in a client area 800 wide, x 799 is inside and x 800
    // is not.
    return x >= 0 && y >= 0 && x < window->getClientWidth() && y < window->getClientHeight();
}

}  // namespace

CursorManager::CursorManager() : pointer_inside(&PointerInsideGameWindow) {}

CursorManager::~CursorManager()
{
    std::lock_guard<KSysLock> guard(lock);
    // The map owns the cursors, so clearing it destroys them; current_cursor is a plain pointer
    // and is merely reset.
    cursors.clear();
    current_cursor = nullptr;
}

void CursorManager::SetPointerInsideQuery(PointerInsideQuery query)
{
    pointer_inside = query != nullptr ? query : &PointerInsideGameWindow;
}

bool CursorManager::HasUsableCursor() const
{
    return current_index >= 0 && current_cursor != nullptr && !cursors.empty();
}

void CursorManager::Validate(bool enable)
{
    if (enable)
        KSystem::hideCursor();
    else
        KSystem::showCursor();
    custom_cursor_enabled = enable;
    // The setting stays on after this fallback; only the hideCursor call above is answered with a
    // showCursor.
    if (custom_cursor_enabled && cursor_shown && !HasUsableCursor() && KSystem::getGameWindow() != nullptr) {
        LogString("CursorManager::Validate: WARNING : enable default custom cursor");
        KSystem::showCursor();
    }
}

void CursorManager::Update(float seconds)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "cursors update on the update thread only");
    if (cursor_shown && custom_cursor_enabled && current_cursor != nullptr)
        current_cursor->Update(seconds);
}

void CursorManager::Draw(Graphics* graphics, int x, int y)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "cursors draw on the update thread only");
    if (!cursor_shown || current_index < 0 || current_cursor == nullptr || !custom_cursor_enabled)
        return;
    if (!pointer_inside())
        return;
    // Clearing the clip rectangle keeps one left by earlier drawing from cutting the cursor; it is
    // not restored here.
    graphics->ClearClipRect();
    current_cursor->Draw(graphics, x, y);
}

}  // namespace Opal
