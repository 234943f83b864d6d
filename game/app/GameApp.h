#pragma once

// The game's application object. It gives the shell (Opal::OpalAppBase) the
// product's identity and fills its hooks:
//   PreInitHook           mounts "main.pak", "settings.pak" and, when
//                         present, "custom.pak", in that order, and checks
//                         that each of the first two gives an entry the
//                         game needs; when one is missing or damaged,
//                         InitHook says so (EndForUnusableData) and fails;
//   PropertiesLoadedHook  applies "config" (config.xml), reports the debug
//                         and developer flags, reads the offline properties;
//   InitHook              hands the user settings to the player profiles,
//                         chooses the language, loads the language library
//                         (strings, fonts, music, common properties), opens
//                         "properties/resources" into the main library,
//                         creates the screen manager with "Loader" and
//                         "Video" and the application-wide event listener;
//                         a library document it read that is damaged ends
//                         the game as a damaged pack does;
//   DamagedDataHook       a screen layout or library document read later
//                         is damaged: EndForUnusableData with its pack
//                         (not for the intro film's layout: the film screen
//                         then moves on by itself);
//   ShutdownHook          tears those down again and ends the profile
//                         manager (the active slot is remembered in the
//                         settings, which the shell saves next, and the
//                         profile is saved, once: saves are held from the
//                         shutdown's start);
//   Reboot                remembers the current screen, rebuilds the game
//                         and comes back to that screen through the loader.
// The entry point then calls ParseCommandLine and StartFirstScreens.
//
// The start sequence's screens ("Loader", "Video", "Dovang", "Branding")
// are the application's own; the program chooses every other screen with
// AddScreenMaker (app/wiring: "MainMenu", "Gameplay", "Town", "Editor" and,
// with cheat keys, "Debug"). Screens are switched only by name, ASCII case
// ignored.
//
// Main thread only (the hooks run inside the shell's start-up and loop).

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/system/KString.h"
#include "game/startup/StartupFlow.h"
#include "sources/opal/app/OpalAppBase.h"

class DeveloperConsole;
class EventSystemManager;
class Profile;

namespace Opal {
class GameScreen;
class GameScreenManager;
class Library;
class Properties;
}  // namespace Opal

class GameApp : public Opal::OpalAppBase, public StartupFlow {
public:
    // The product's identity: its user data lives in <base>/<company>/<title>.
    static constexpr const char* kCompany = "Dovang Studio";
    static constexpr const char* kTitle = "Veltra";

    GameApp();
    ~GameApp() override;

    void PreInitHook() override;
    void PropertiesLoadedHook() override;
    [[nodiscard]] bool InitHook() override;
    void ShutdownHook() override;
    void DamagedDataHook(const KString& path) override;
    bool Reboot() override;
    // The shell's Shutdown, with the profile's saves held until the
    // shutdown hook ends its manager (one write).
    void Shutdown() override;

    // A screen the program adds once the main library has loaded: made and
    // managed under `name`, in the order added, each time the game's screens
    // are registered (again after a reboot). A maker that makes none adds no
    // screen that time. Set before Init; without any, the game has only its
    // start sequence.
    using ScreenMaker = std::function<std::unique_ptr<Opal::GameScreen>()>;
    void AddScreenMaker(const KString& name, ScreenMaker make);

    // Chooses and starts the first screens: the loader alone (logos off or
    // after a reboot), else the logo screens on top of the loader and the
    // intro video.
    void StartFirstScreens();
    // StartupFlow, called by the loader.
    void RemoveLogoScreens() override;
    void RegisterGameScreens() override;
    void PrepareMainMenu() override;
    void ShowMainMenu() override;
    bool IsUnattendedRun() const override { return m_menuFrames > 0; }
    // True when the intro film is shipped and the active player (the profile
    // manager is made on first use) has not seen it.
    bool ShouldShowIntroVideo();
    // Logs a non-empty command line; it has no other effect.
    void ParseCommandLine(const KString& text);
    // Applies "config" (config.xml and its other forms): attributes become
    // string properties, Properties children are parsed, "sound" and
    // "music" children switch NoSound / NoMusic.
    void LoadConfig();

    // Saves a screenshot after drawing frame `frame` (counted from 1), for
    // unattended checks of what the game shows.
    void AddScreenshotFrame(long frame) { m_screenshotFrames.push_back(frame); }
    // Saves a screenshot after every `frames`th frame as well (0: none).
    void SetScreenshotEvery(long frames) { m_screenshotEvery = frames; }
    // Ends the run `frames` frames after the main menu is first entered
    // (0: no such limit); such a run is unattended from its start, as with a
    // frame limit.
    void SetMenuFrameLimit(long frames);
    void FrameDrawnHook() override;

    // Data the game cannot do without is missing or damaged (`file`, the
    // pack or file as the player finds it): the player is told so once (log,
    // standard error, message box: install the game again) and the game
    // shuts down. Later calls do nothing.
    void EndForUnusableData(const KString& file);
    // True once EndForUnusableData has run: the program ends with a failure.
    bool HasEndedForUnusableData() const { return m_endedForUnusableData; }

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
    // Developer mode only: the script console (F6).
    std::unique_ptr<DeveloperConsole> m_console;
    KString m_pendingScreen;
    // The data packs that could not be mounted or are damaged: the game
    // cannot start.
    std::vector<const char*> m_unusablePacks;
    bool m_endedForUnusableData = false;
    std::vector<long> m_screenshotFrames;
    long m_screenshotEvery = 0;
    std::vector<std::pair<KString, ScreenMaker>> m_screenMakers;
    long m_framesDrawn = 0;
    long m_menuFrames = 0;
    // Raised by the screen manager's thread when the main menu is entered.
    std::atomic<bool> m_menuEntered{false};
    bool m_menuLimitSet = false;
};

// The application object while a GameApp lives; none otherwise.
GameApp* GetGameApp();

// What decides the first screens.
struct FirstScreenChoice {
    bool skipLogos = false;   // property dovang_skip, or a screen is pending after a reboot
    bool branding = false;    // property branding
    bool dovangLast = false;  // property dovang_last
    bool showVideo = false;   // the intro film is shown
};
// Puts the first screens on the manager's stack, from the bottom: "Loader",
// "Video" (when shown), the second logo (with branding), and enters the
// first logo; with the logos skipped, pushes "Loader" alone. The logo
// screens must be managed already unless they are skipped.
void QueueFirstScreens(Opal::GameScreenManager& screens, const FirstScreenChoice& choice);
// The window's title: the string "window_game_title" of the language's
// strings, else the application property of that name, else `title`.
KString ChooseWindowTitle(Opal::Library& strings, const Opal::Properties& properties, const KString& title);
// The screen to come back to after a reboot while `current` is shown: the
// current one, except the loader (the pending one stays) and the logo and
// video screens (none).
KString PendingScreenAfterReboot(const KString& current, const KString& pending);
// Leaves for the pending screen when it is managed (the level screen is
// handed the level Play would start), else for "MainMenu".
void ReplaceWithPendingOrMenu(Opal::GameScreenManager& screens, const KString& pending);
// Whether the intro film is shown: only when it is shipped, and then unless
// the active profile (none: a new player) records it as seen ("video" 1).
bool ShouldShowIntroVideo(bool filmShipped, const Profile* active);
// Records in the active profile (none: nothing) that the intro film was
// seen; the profile is saved later.
void MarkIntroVideoSeen(Profile* active);
