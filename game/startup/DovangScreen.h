#pragma once

// The maker's logo, managed as "Dovang": it opens "screens/dovang/layout",
// plays its mutator list "GfxDovang" and, once the widget has ticked more
// often than the layout's integer property "Time", pops itself off the
// screen stack, which reveals the next start-up screen.

#include "game/screens/ScreenWidgetStretch.h"

class DovangScreen : public ScreenWidgetStretch {
public:
    DovangScreen() = default;

    void OnInit() override;
    void OnCleanup() override;
    void Tick() override;

    int GetDisplayTime() const { return m_displayTime; }

private:
    int m_displayTime = 0;
    bool m_done = false;
};
