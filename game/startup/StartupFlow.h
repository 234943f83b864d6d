#pragma once

// What the start-up screens ask of the application, in this order over the
// loader's life: drop the logo screens once the loader has opened, register
// the game's screens once the main library has loaded, then leave for the
// screen that was current before a reboot or for the main menu. The game's
// application object (GameApp) implements it; tests give a recorder.

class StartupFlow {
public:
    virtual ~StartupFlow() = default;
    // Unregisters and deletes "Branding" and "Dovang"; the intro video
    // counts as seen.
    virtual void RemoveLogoScreens() = 0;
    // Registers the screens the program chose (the main menu, gameplay, town,
    // editor and, with cheat keys, debug screens), then saves the settings.
    virtual void RegisterGameScreens() = 0;
    // Replaces the loader by the pending screen, else by "MainMenu".
    virtual void ShowMainMenu() = 0;
};
