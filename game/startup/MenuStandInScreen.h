#pragma once

// The main menu's place holder, managed as "MainMenu" until the real main
// menu screen takes the name: it shows the layout "screens/mainmenu/standin"
// (the game's title and a line saying the menu is on its way) and a Quit
// button that ends the game.

#include "game/screens/ScreenWidgetStretch.h"

class MenuStandInScreen : public ScreenWidgetStretch {
public:
    MenuStandInScreen() = default;

    void OnInit() override;
    void OnCleanup() override;
    void OnButtonClickedByName(const KString& name) override;
};
