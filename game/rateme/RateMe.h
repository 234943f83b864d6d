#pragma once

// Decides when the game asks the player to rate it. Screens post named game
// events; each counted event raises its count in the player's state file
// ("rateme.json" in the user-data folder) and, until the player has rated or
// refused for good, the trigger formulas of the rules ("properties/rateme.json"
// in the game's data) are evaluated in order: the first whose value lies
// within 0.01 of 1 fires. A firing trigger calls the current screen's prompt
// callback, or, without one, leaves "RatePending" = 1 in the state for a later
// trigger to test.
//
// Rules entries: "triggers" (list of formulas), "once" (set of event names
// counted once per run; "GameStart" always is), the rating page under the
// platform's name ("linux": a list of addresses, the first openable one
// used, or one address), else under "default", else kDefaultRatePage. Only
// http: and https: addresses are opened, through the platform's web-page
// opener (never a shell).
//
// Formula variables: "DaysInstalled" (days since the user-data folder was
// made), "HasInternet" (1 on this platform) and every state entry by name
// (counts, "LaterCount", "RatePending", ...); unknown names read 0. Names
// ignore ASCII case.
//
// State entries: each event's count, "AppRated", "NeverRate", "LaterCount",
// "RatePending". The state file is written whole (temporary file, then
// rename) after every change; a state file that does not read is kept aside
// (DamagedFile.h) and the counts start again from 0.
//
// One thread: the screens' update and input handling.

#include <functional>
#include <memory>
#include <string>

#include "engine/system/KString.h"
#include "sources/opal/properties/Properties.h"

class RateMe {
public:
    static constexpr const char* kRulesPath = "properties/rateme.json";
    static constexpr const char* kStateFileName = "rateme.json";
    // The page when the rules name none: our own.
    static constexpr const char* kDefaultRatePage = "https://example.com/veltra/rate";

    using PromptCallback = std::function<void()>;
    using PageOpener = std::function<bool(const char* address)>;

    ~RateMe();
    RateMe(const RateMe&) = delete;
    RateMe& operator=(const RateMe&) = delete;

    // Created on first use (reading both files).
    static RateMe* GetInstance();
    // Saves the state and destroys the controller; the next GetInstance
    // starts afresh (a new run's once-per-run events count again).
    static void DestroyInstance();

    // --- set-up (tests and tools)
    // Paths in place of the rules resource and the user-data state file; ""
    // restores either.
    static void SetFilePaths(const std::string& rulesPath, const std::string& statePath);
    // Days since installation in place of the system's (tests); null restores it.
    static void SetDaysInstalledSource(int (*source)());
    // The web-page opener in place of KSystem::openWithShell (tests); empty
    // restores it.
    static void SetPageOpener(PageOpener opener);

    // An empty function clears the callback.
    void SetPromptCallback(PromptCallback callback);
    void PostEvent(const KString& name);
    // The state's integer of that name, 0 when absent.
    int GetStateValue(const KString& key) const;
    void SetAppRated();
    void SetNeverRate();
    void Later();
    KString GetRatePageAddress() const;
    // Opens the rating page; false, with a log line, when the address is not
    // http: or https: or the opener fails.
    bool OpenRatePage();
    [[nodiscard]] bool Save();

private:
    RateMe();

    void LoadRules();
    void LoadState();
    void CountEvent(const KString& name);
    void EvaluateTriggers();
    void Fire();
    // The first http(s) entry of the list or the text under `key`; "" for none.
    KString PageUnder(const char* key) const;
    static bool ResolveVariable(void* context, const char* name, float* value);

    Opal::Properties m_rules;
    Opal::Properties m_state;
    // Once-per-run events already counted in this run.
    Opal::Properties::StringSet m_fired;
    PromptCallback m_callback;
};
