#pragma once

// The game's application object. It gives the shell (Opal::OpalAppBase) the
// product's identity and fills its hooks:
//   PreInitHook           mounts "main.pak", "settings.pak" and, when
//                         present, "custom.pak", in that order;
//   PropertiesLoadedHook  applies "config" (config.xml), reports the debug
//                         and developer flags, reads the offline properties;
//   InitHook              chooses the language, loads the language library
//                         (strings, fonts, music, common properties), opens
//                         "properties/resources" into the main library,
//                         creates the screen manager with "Loader" and
//                         "Video" and the application-wide event listener;
//   ShutdownHook          tears those down again;
//   Reboot                remembers the current screen, rebuilds the game
//                         and comes back to that screen through the loader.
// The entry point then calls ParseCommandLine and StartFirstScreens.
//
// Screens are registered under fixed names ("Loader", "Video", "Dovang",
// "Branding", "MainMenu", "Gameplay", "Town", "Editor", "Debug") and
// switched only by name, ASCII case ignored.
//
// Main thread only (the hooks run inside the shell's start-up and loop).

#include <memory>

#include "engine/system/KString.h"
#include "game/startup/StartupFlow.h"
#include "sources/opal/app/OpalAppBase.h"

class EventSystemManager;

namespace Opal {
class GameScreenManager;
class Library;
}  // namespace Opal

class GameApp : public Opal::OpalAppBase, public StartupFlow {
public:
    GameApp();
    ~GameApp() override;

    void PreInitHook() override;
    void PropertiesLoadedHook() override;
    void InitHook() override;
    void ShutdownHook() override;
    bool Reboot() override;

    // Chooses and starts the first screens: the loader alone (logos off or
    // after a reboot), else the logo screens on top of the loader and the
    // intro video.
    void StartFirstScreens();
    // StartupFlow, called by the loader.
    void RemoveLogoScreens() override;
    void RegisterGameScreens() override;
    void ShowMainMenu() override;
    // True when the intro film is shipped and the player has not seen it.
    bool ShouldShowIntroVideo();
    // Logs a non-empty command line; it has no other effect.
    void ParseCommandLine(const KString& text);
    // Applies "config" (config.xml and its other forms): attributes become
    // string properties, Properties children are parsed, "sound" and
    // "music" children switch NoSound / NoMusic.
    void LoadConfig();

    Opal::GameScreenManager* GetScreenManager() const { return m_screens.get(); }
    Opal::Library* GetLanguageLibrary() const { return m_languageLibrary.get(); }
    // The screen to come back to after a reboot; empty otherwise.
    const KString& GetPendingScreen() const { return m_pendingScreen; }

private:
    void ChooseLanguage(KString& language, KString& country);
    void OpenLanguageLibrary(const KString& language, const KString& country);
    void ReadOfflineProperties();
    // Checks the language library's fonts against the characters of its
    // strings; a font that lacks some is logged, and the characters are
    // written to "charset_<language>.txt" in the user-data folder.
    void CheckFontCharsets();

    std::unique_ptr<Opal::GameScreenManager> m_screens;
    std::unique_ptr<Opal::Library> m_languageLibrary;
    std::unique_ptr<EventSystemManager> m_events;
    KString m_pendingScreen;
};

// The application object while a GameApp lives; none otherwise.
GameApp* GetGameApp();
