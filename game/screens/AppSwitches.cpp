/*
 * Answers switches from two stores reached through the application object: user settings, which
 * can be written back, and application properties, which are only read here. Lookups pass a
 * default, so a missing application or key still gives a usable answer. Three flags are cached in
 * file-level optionals on first use, without a lock, so callers must keep to one thread. Some
 * switches gate others: cheat keys gate autoplay, the start screen and the town purchase, autoplay
 * gates its two variants, and developer mode gates the editor folder and level switching.
 */
#include "game/screens/AppSwitches.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr float kRetinaScreenScale = 1.56f;
constexpr std::size_t kLanguageIdMax = 16;

// Empty means not read yet, which a plain bool could not tell from a flag read as false.
std::optional<bool> g_cheatKeys;
std::optional<bool> g_developer;
std::optional<bool> g_levelSwitch;

Opal::Properties* Settings()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr ? app->GetSettings() : nullptr;
}

bool SettingFlag(const char* name, bool fallback)
{
    const Opal::Properties* settings = Settings();
    return settings != nullptr ? settings->GetBoolean(name, fallback) : fallback;
}

void SetSettingFlag(const char* name, bool value)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "settings switches are written on the update thread only");
    // Without an application or its settings the value is dropped silently, and the next read
    // gives the default.
    if (Opal::Properties* settings = Settings())
        settings->SetBoolean(name, value);
}

bool ReadOnce(std::optional<bool>& slot, const char* name, bool fallback)
{
    // The fallback is stored too, so a first call made before the property is set fixes the
    // default until ForgetOnceReadSwitches runs.
    if (!slot)
        slot = PropertyFlag(name, fallback);
    return *slot;
}

}  // namespace

bool IsCheatKeysEnabled()
{
    return ReadOnce(g_cheatKeys, "cheat_keys", false);
}

bool IsDeveloperMode()
{
    return ReadOnce(g_developer, "developer", false);
}

bool IsLevelSwitchEnabled()
{
    // The left side runs first, so level_switch is read and cached even with developer mode off.
    return ReadOnce(g_levelSwitch, "level_switch", true) && IsDeveloperMode();
}

void ForgetOnceReadSwitches()
{
    g_cheatKeys.reset();
    g_developer.reset();
    g_levelSwitch.reset();
}

KString GetEditorFolder()
{
    if (!IsDeveloperMode())
        return KString();
    const Opal::Properties* settings = Settings();
    return settings != nullptr ? settings->GetStringOr("EditorFolder", "") : KString();
}

void SetEditorFolder(const KString& folder)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "settings switches are written on the update thread only");
    if (Opal::Properties* settings = Settings())
        settings->SetString("EditorFolder", folder);
}

bool IsLanguageId(const KString& text)
{
    if (text.empty() || text.size() > kLanguageIdMax)
        return false;
    for (char c : text) {
        // Explicit ranges keep the test independent of the locale. '.' and '/' fail, so an
        // accepted id cannot lead a file name into another folder.
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

KString GetLanguage()
{
    const Opal::Properties* settings = Settings();
    const KString language = settings != nullptr ? settings->GetStringOr("Language", "") : KString();
    // Empty passes through without a warning, so callers can tell an absent setting from a bad
    // one; "a/b" goes on to the warning.
    if (language.empty() || IsLanguageId(language))
        return language;
    // The text itself is not logged: it is the user's and may hold anything.
    KLog::print("WARNING: GAME: the setting Language is no language id (1-16 of A-Z a-z 0-9 _ -); \"en\" is used");
    return "en";
}

void SetLanguage(const KString& language)
{
    Opal::Properties* settings = Settings();
    if (settings == nullptr)
        return;
    // An empty text is no id either, so passing "" stores "en" and cannot clear the setting.
    if (IsLanguageId(language)) {
        settings->SetString("Language", language);
        return;
    }
    KLog::print("WARNING: GAME: a language that is no language id (1-16 of A-Z a-z 0-9 _ -) is stored as \"en\"");
    settings->SetString("Language", "en");
}

bool IsRenderToTextureEnabled()
{
    return SettingFlag("PerfTestRTT", true);
}

void SetRenderToTextureEnabled(bool enabled)
{
    SetSettingFlag("PerfTestRTT", enabled);
}

bool IsBlurEnabled()
{
    // Render-to-texture masks blur without touching the stored blur flag: once it is enabled
    // again, the earlier blur choice counts.
    return SettingFlag("PerfTestBlur", true) && IsRenderToTextureEnabled();
}

void SetBlurEnabled(bool enabled)
{
    SetSettingFlag("PerfTestBlur", enabled);
}

bool IsDesktopLayout()
{
    if (Opal::OpalAppBase* app = Opal::GetApp(); app != nullptr && app->IsTouchMode())
        return false;
    return !PropertyFlag("tablet_flag", false);
}

bool IsRetinaDisplay()
{
    // The comparison is strict, so a scale of exactly 1.56 does not count; the result is only the
    // fallback for the property.
    const bool byScale = Opal::GetScreenScale().scaleY > kRetinaScreenScale;
    return PropertyFlag("retina_flag", byScale);
}

int GetDeviceSize()
{
    const int system = KSystem::getDeviceSizeClass();
    const Opal::Properties* properties = Opal::GetAppProperties();
    // A configured number is returned as it is, not limited to 1 to 3.
    return properties != nullptr ? properties->GetIntegerOr("device_size", system) : system;
}

bool IsSmallDevice()
{
    return GetDeviceSize() == 1;
}

bool IsTouchMode()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr && app->IsTouchMode();
}

KString GetStartScreen()
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (!IsCheatKeysEnabled() || properties == nullptr)
        return KString();
    return properties->GetStringOr("start_screen", "");
}

bool IsAutoPlayEnabled()
{
    return IsCheatKeysEnabled() && PropertyFlag("autoplay", false);
}

bool IsAutoPlayShowingWindows()
{
    return IsAutoPlayEnabled() && PropertyFlag("autoplay_windows", false);
}

bool IsTownAutoPlayEnabled()
{
    return IsAutoPlayEnabled() && PropertyFlag("autoplay_town", false);
}

bool IsTownBuyEnabled()
{
    return IsCheatKeysEnabled() && PropertyFlag("town_buy", false);
}

int GetTownBuyShotMilliseconds()
{
    constexpr long kMaxMs = 60000;
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (!IsTownBuyEnabled() || properties == nullptr)
        return 0;
    // config.xml hands its attributes over as texts.
    const KString text = properties->GetStringOr("town_buy_shot_ms", "");
    // Without a text the value is read as an integer and clamped, so 70000 gives 60000, while the
    // text "70000" is refused below and gives 0.
    if (text.empty())
        return std::clamp(properties->GetIntegerOr("town_buy_shot_ms", 0), 0, int(kMaxMs));
    char* end = nullptr;
    const long ms = std::strtol(text.c_str(), &end, 10);
    // "250" is consumed up to its terminator and passes; "250ms" stops at 'm' and gives 0. A
    // number too large for long comes back from strtol as LONG_MAX or LONG_MIN, so the range check
    // refuses it without errno.
    if (end == text.c_str() || *end != '\0' || ms < 0 || ms > kMaxMs) {
        KLog::print("WARNING: GAME: town_buy_shot_ms is no number of milliseconds from 0 to %ld: no screenshot",
                    kMaxMs);
        return 0;
    }
    return int(ms);
}
