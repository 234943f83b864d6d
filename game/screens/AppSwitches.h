#pragma once

// The application switches every screen consults: developer and cheat flags,
// the language setting, the device class that picks desktop or tablet
// layouts, the quality switches the loader's performance test writes, the
// high-density picture switch and the device size.
//
// "properties" are the application properties (read-only data and
// config.xml), "settings" the user settings saved per user; both are read
// through the application object. Without an application (tools, tests that
// install none) every switch answers its default.
//
// The cheat-key, developer and level-switch flags are read once per process,
// on their first call, and keep that value across reboots (so config.xml,
// read before anything asks, can set them). Every other switch is read at
// each call, so a value written later counts from the next question on.
// Update thread only.

#include "engine/system/KString.h"
// PropertyFlag: a switch of the properties, read as config.xml writes it.
#include "services/gamedata/PropertyFlag.h"

// "cheat_keys" of the properties, default false; read once.
bool IsCheatKeysEnabled();
// "developer" of the properties, default false; read once.
bool IsDeveloperMode();
// "level_switch" of the properties (default true), read once, and only with
// developer mode on.
bool IsLevelSwitchEnabled();

// "EditorFolder" of the settings; "" without developer mode (unread).
KString GetEditorFolder();
void SetEditorFolder(const KString& folder);

// "Language" of the settings: "" when absent. The setting is the user's to
// edit and becomes part of file names, so only a language id (see
// IsLanguageId) is answered; anything else answers "en", with a log line.
KString GetLanguage();
// Stores the id; one that is no language id stores "en" instead, with a log
// line.
void SetLanguage(const KString& language);
// 1 to 16 characters of A-Z, a-z, 0-9, '_' and '-'.
bool IsLanguageId(const KString& text);

// "PerfTestRTT" of the settings, default true.
bool IsRenderToTextureEnabled();
void SetRenderToTextureEnabled(bool enabled);
// "PerfTestBlur" of the settings (default true), and only while
// render-to-texture is enabled: blur needs it.
bool IsBlurEnabled();
void SetBlurEnabled(bool enabled);

// False in touch mode (unread); else the opposite of "tablet_flag" of the
// properties (default false).
bool IsDesktopLayout();

// "retina_flag" of the properties; when absent, true exactly when the
// vertical screen scale is above 1.56 (the window's render system reports
// no display scale of its own on this platform: it counts as 1).
bool IsRetinaDisplay();

// "device_size" of the properties, else the system's size class: 1 small
// (phone), 2 tablet, 3 desktop.
int GetDeviceSize();

// GetDeviceSize() == 1.
bool IsSmallDevice();

// Forgets the once-read flags, so the next call reads them again. Only for
// tests: the game never changes them while it runs.
void ForgetOnceReadSwitches();

// Whether the application's window runs in touch mode (false without an
// application). The board's swap controller selects on release then.
bool IsTouchMode();

// Switches of a developer's unattended run, honoured only with the cheat
// keys on (the application properties or config.xml):
// "start_screen": the screen entered when the main library has loaded, in
// place of the main menu (the loader leaves by itself); "" without one.
KString GetStartScreen();
// "autoplay": the computer player plays every level, and the gameplay screen
// answers its own level windows (Play, then on to the next screen; Replay
// after a failure) and shows no hints.
bool IsAutoPlayEnabled();
// "autoplay_windows": with autoplay on, the level's start and completed
// windows are shown and wait for a click (an end-to-end test's) instead of
// being answered by the computer player, which starts playing once the start
// window has closed. Failures are still answered by the computer player.
bool IsAutoPlayShowingWindows();
// "autoplay_town": with autoplay on, the computer player also makes the
// player's town visits: it buys the cheapest offer the stars pay, one a
// second, as that offer's "Buy" would, until none is paid; the town's windows
// and hints do not show (their callers go on as after a closed window). Once
// every bought stage has arrived and a finished town has paid its reward, it
// presses "Play". With "autoplay" the whole campaign then plays by itself.
bool IsTownAutoPlayEnabled();
// "town_buy": the town buys the first offer of its dock once, as that
// offer's "Buy" would, a moment after it is entered (a screenshot's
// purchase); the stars it costs are given first when the profile lacks them.
bool IsTownBuyEnabled();
// "town_buy_shot_ms": with "town_buy", the town asks for a screenshot this
// many milliseconds of game time after its scripted purchase starts (the
// purchase wave flies for the first 250); it is saved from the next frame
// shown. 0 (the default) asks for none, and so does a text that is no whole
// number from 0 to 60000 (logged). Game time, not frames: the wave flies by
// the game clock, so the picture shows about the same moment of it however
// fast the machine draws (within a frame).
int GetTownBuyShotMilliseconds();
