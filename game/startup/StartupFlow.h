#pragma once

// What the start-up screens ask of the application, in this order over the
// loader's life: drop the logo screens once the loader has opened, register
// the game's screens once the main library has loaded (and, when the loader
// leaves by itself but its fade-in still runs, start preparing the main
// menu), then leave for the screen that was current before a reboot or for
// the main menu. The game's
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
    // When the loader will leave for "MainMenu" (no pending screen), the
    // menu starts loading its layout and library now; the change to it
    // finds it prepared or still preparing.
    virtual void PrepareMainMenu() = 0;
    // Replaces the loader by the pending screen, else by "MainMenu".
    virtual void ShowMainMenu() = 0;
    // True for a run that counts its frames from the main menu (--menu-frames):
    // nobody is there to press a key, so the loader leaves by itself.
    virtual bool IsUnattendedRun() const = 0;
};
