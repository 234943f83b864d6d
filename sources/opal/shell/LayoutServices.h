#pragma once

// What display objects and their layout formulas need of the application
// object: the game's design size, the game-area size the last screen-scale
// computation produced, and the application properties. The shell's
// application object (`Opal::OpalAppBase`) implements it and installs itself
// with SetLayoutServices at start-up (tests: TestLayoutServices.h). Update
// thread only, where layouts read it (the game area changes between frames).

namespace Opal {

class Properties;

class LayoutServices {
public:
    virtual ~LayoutServices() = default;
    // The game's design width and height (1024 x 768 unless set otherwise).
    virtual int GetGameWidth() = 0;
    virtual int GetGameHeight() = 0;
    // The game-area width and height that layouts read as "screen_width" and
    // "screen_height": 0 until the application first computes its screen
    // scale.
    virtual float GetScreenAreaWidth() = 0;
    virtual float GetScreenAreaHeight() = 0;
    // The application properties (the properties file); none before they
    // are loaded.
    virtual Properties* GetProperties() = 0;
};

// The installed application object; none until the shell installs one.
LayoutServices* GetLayoutServices();
void SetLayoutServices(LayoutServices* services);

// The answers with no application installed: a 1024 x 768 game, a game area
// of 0 x 0 and no properties.
int GetGameWidth();
int GetGameHeight();
float GetScreenAreaWidth();
float GetScreenAreaHeight();
Properties* GetAppProperties();

// The area the screens, windows and transitions cover: the game area once
// the screen scale is computed (wider than the design size on a wide screen
// in the game's scale mode), the design size before.
float GetCoveredWidth();
float GetCoveredHeight();

}  // namespace Opal
