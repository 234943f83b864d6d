#pragma once

// The developer's page, managed as "Debug" when cheat keys are on: its own
// layout "screens/debug/layout" and a border-slicing test pattern drawn from
// the image "BORDER". Escape goes to the main menu; a click restarts the
// screen's animation time.

#include "game/screens/ScreenWidgetStretch.h"

class DebugScreen : public ScreenWidgetStretch {
public:
    DebugScreen() = default;

    void OnInit() override;
    void OnCleanup() override;
    void Draw(Opal::Graphics* graphics) override;
    void KeyDown(int keyCode) override;
    void MouseDown(int x, int y, int code, int clicks) override;
};
