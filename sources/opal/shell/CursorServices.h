#pragma once

// What the application shell needs of the cursor manager: switching the
// custom cursor on from the settings, reading it back for saving, the
// per-frame update and drawing it at the pointer. The widgets issue's
// CursorManager implements it and registers its factory; until then the
// shell runs without one (the system cursor only).

#include <memory>

namespace Opal {

class Graphics;

class CursorManagerControl {
public:
    virtual ~CursorManagerControl() = default;
    virtual void ValidateCustomCursor(bool enabled) = 0;
    virtual bool IsCustomCursorEnabled() = 0;
    virtual void Update(float seconds) = 0;
    // At the pointer, in game coordinates.
    virtual void Draw(Graphics* graphics, float x, float y) = 0;
};

using CursorManagerFactory = std::unique_ptr<CursorManagerControl> (*)();
void SetCursorManagerFactory(CursorManagerFactory factory);
// None without a factory.
std::unique_ptr<CursorManagerControl> CreateCursorManager();

}  // namespace Opal
