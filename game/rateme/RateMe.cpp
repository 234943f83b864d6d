/*
 * Keeps two property sets, the rules read once at creation and the player's state, and turns
 * posted events into rating prompts. An event passes the once-per-run filter, raises its count,
 * and then has the trigger formulas evaluated; these read their variables back through
 * ResolveVariable, and the first that fires runs the prompt callback or leaves a pending mark. The
 * state is saved after that, so the mark is stored too. File paths should be set before the first
 * GetInstance, since loading happens only there while each save looks up the state path again.
 */
#include "game/rateme/RateMe.h"

#include <cmath>
#include <strings.h>

#include "engine/os/KSystem.h"
#include "engine/system/VeltraAssert.h"
#include "game/profile/DamagedFile.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/properties/PropertiesWriter.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

[[maybe_unused]] constexpr const char* kThreadRule = "the rating prompt is used on the update thread only";

constexpr const char* kTriggers = "triggers";
constexpr const char* kOnce = "once";
constexpr const char* kDefaultPageKey = "default";
constexpr const char* kGameStart = "GameStart";
constexpr const char* kAppRated = "AppRated";
constexpr const char* kNeverRate = "NeverRate";
constexpr const char* kLaterCount = "LaterCount";
constexpr const char* kRatePending = "RatePending";
// A trigger fires when its value lies this close to 1.
constexpr float kFireTolerance = 0.01f;

// Deleted only by DestroyInstance, never during static destruction (every
// change is saved when it is made).
RateMe* g_instance = nullptr;
std::string g_rulesPath;
std::string g_statePath;
int (*g_daysInstalled)() = nullptr;
RateMe::PageOpener g_opener;

std::string RulesPath()
{
    return g_rulesPath.empty() ? RateMe::kRulesPath : g_rulesPath;
}

// The folder and the file name are joined as they stand; no separator is added.
std::string StatePath()
{
    return g_statePath.empty() ? std::string(Opal::GetUserDataFolder()) + RateMe::kStateFileName : g_statePath;
}

// A difference of day numbers: installed on day 100 and run on day 103 gives 3.
int SystemDaysInstalled()
{
    return KSystem::getCurrentDay() - KSystem::getInstallDay(Opal::GetUserDataFolder().c_str());
}

// The desktop platform always reports a network connection.
bool HasInternet()
{
    return true;
}

bool IsWebAddress(const KString& address)
{
    for (const char* scheme : {"http://", "https://"}) {
        const std::size_t n = std::char_traits<char>::length(scheme);
        if (address.size() > n && strncasecmp(address.c_str(), scheme, n) == 0)
            return true;
    }
    return false;
}

bool SameName(const char* a, const char* b)
{
    return KString::compareNoCaseAscii(a, b) == 0;
}

}  // namespace

RateMe::RateMe() = default;

// A failed save is already logged by Save, and a destructor has nobody to report it to.
RateMe::~RateMe()
{
    static_cast<void>(Save());
}

RateMe* RateMe::GetInstance()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (g_instance == nullptr) {
        g_instance = new RateMe();
        g_instance->LoadRules();
        g_instance->LoadState();
    }
    return g_instance;
}

void RateMe::DestroyInstance()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // The global is cleared before the object dies at the end of the scope, where its destructor
    // saves the state.
    std::unique_ptr<RateMe> rateMe(g_instance);
    g_instance = nullptr;
}

void RateMe::SetFilePaths(const std::string& rulesPath, const std::string& statePath)
{
    g_rulesPath = rulesPath;
    g_statePath = statePath;
}

void RateMe::SetDaysInstalledSource(int (*source)())
{
    g_daysInstalled = source;
}

void RateMe::SetPageOpener(PageOpener opener)
{
    g_opener = std::move(opener);
}

void RateMe::LoadRules()
{
    // A missing or unreadable rules file leaves no trigger and the default page.
    Opal::PropertiesParser parser(&m_rules);
    if (!parser.ParsePropertiesFile(RulesPath()))
        Opal::LogPrintf("RateMe: no rules read from '%s'", RulesPath().c_str());
    // Added after parsing, so GameStart counts once per run whatever the rules file says, even
    // when there is none.
    m_rules.GetStringSet(kOnce).insert(kGameStart);
}

void RateMe::LoadState()
{
    const std::string path = StatePath();
    if (Opal::ResourceLoader::FileExists(path.c_str()) == 0)
        return;  // the first run
    // Parsed into a separate object, so a file that breaks off halfway leaves none of its entries
    // in m_state.
    Opal::Properties read;
    Opal::PropertiesParser parser(&read);
    if (parser.ParsePropertiesFile(path)) {
        m_state = read;
        return;
    }
    Opal::LogPrintf("RateMe: ERROR : the state file '%s' does not read; its counts start again", path.c_str());
    static_cast<void>(KeepDamagedFile(path));
}

void RateMe::SetPromptCallback(PromptCallback callback)
{
    m_callback = std::move(callback);
}

void RateMe::PostEvent(const KString& name)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (m_rules.StringSetContains(kOnce, name)) {
        if (m_fired.count(name) > 0)
            return;
        // Marked before counting, because the count can run the prompt callback; the same event
        // posted from there is then ignored.
        m_fired.insert(name);
    }
    CountEvent(name);
}

// The order matters: the formulas must see the raised count (the fifth post reads as 5), and the
// save must come after Fire may have changed RatePending.
void RateMe::CountEvent(const KString& name)
{
    m_state.SetInteger(name, m_state.GetIntegerOr(name, 0) + 1);
    EvaluateTriggers();
    static_cast<void>(Save());
}

void RateMe::EvaluateTriggers()
{
    // Events go on being counted after a rating or a refusal; only the triggers rest.
    if (GetStateValue(kNeverRate) == 1 || GetStateValue(kAppRated) == 1)
        return;
    const auto triggers = m_rules.StringLists().find(kTriggers);
    if (triggers == m_rules.StringLists().end())
        return;
    ScriptBox box;
    for (const KString& formula : triggers->second) {
        // An empty formula is 0 and never fires.
        if (formula.trim().empty())
            continue;
        const float value = box.Evaluate(formula, &RateMe::ResolveVariable, this);
        // The value must be near 1, not just other than 0: 1.005 fires, 1.02 and 3 do not.
        // Returning after the first keeps it to one prompt per event.
        if (std::fabs(value - 1.0f) < kFireTolerance) {
            Fire();
            return;
        }
    }
}

// Called by the ScriptBox with the RateMe that EvaluateTriggers passed as context. The two
// built-in names win over state entries of the same name. It returns true even for an unknown
// name, which reads 0.
bool RateMe::ResolveVariable(void* context, const char* name, float* value)
{
    const RateMe* self = static_cast<const RateMe*>(context);
    if (SameName(name, "DaysInstalled"))
        *value = float((g_daysInstalled != nullptr ? g_daysInstalled : &SystemDaysInstalled)());
    else if (SameName(name, "HasInternet"))
        *value = HasInternet() ? 1.0f : 0.0f;
    else
        *value = float(self->GetStateValue(name));
    return true;
}

void RateMe::Fire()
{
    if (HasInternet() && m_callback) {
        // Cleared before the callback runs, so the prompt itself already sees no pending request.
        m_state.RemoveInteger(kRatePending);
        // A copy: the callback may replace itself.
        const PromptCallback callback = m_callback;
        callback();
    } else {
        // The mark alone prompts nothing; a formula has to read RatePending when a later event is
        // counted.
        m_state.SetInteger(kRatePending, 1);
    }
}

int RateMe::GetStateValue(const KString& key) const
{
    return m_state.GetIntegerOr(key, 0);
}

void RateMe::SetAppRated()
{
    m_state.SetInteger(kAppRated, 1);
    static_cast<void>(Save());
}

void RateMe::SetNeverRate()
{
    m_state.SetInteger(kNeverRate, 1);
    static_cast<void>(Save());
}

// Does not evaluate the triggers; formulas see the new LaterCount at the next counted event.
void RateMe::Later()
{
    m_state.SetInteger(kLaterCount, GetStateValue(kLaterCount) + 1);
    static_cast<void>(Save());
}

// List entries that are not web addresses are skipped; if none is left, a single text under the
// same key is tried.
KString RateMe::PageUnder(const char* key) const
{
    const auto list = m_rules.StringLists().find(key);
    if (list != m_rules.StringLists().end())
        for (const KString& address : list->second)
            if (IsWebAddress(address))
                return address;
    const KString text = m_rules.GetStringOr(key, KString());
    return IsWebAddress(text) ? text : KString();
}

KString RateMe::GetRatePageAddress() const
{
    KString address = PageUnder(KSystem::getPlatformName());
    if (address.empty())
        address = PageUnder(kDefaultPageKey);
    return address.empty() ? KString(kDefaultRatePage) : address;
}

bool RateMe::OpenRatePage()
{
    const KString address = GetRatePageAddress();
    // Tested again right before opening, because the built-in default page does not pass through
    // PageUnder.
    if (!IsWebAddress(address)) {
        Opal::LogPrintf("RateMe: refused to open '%s' (only http: and https: addresses)", address.c_str());
        return false;
    }
    const bool opened = g_opener ? g_opener(address.c_str()) : KSystem::openWithShell(address.c_str(), true);
    if (!opened)
        Opal::LogPrintf("RateMe: the rating page '%s' did not open", address.c_str());
    return opened;
}

// After a failed write the state stays in memory, so the next change tries to write all of it
// again.
bool RateMe::Save()
{
    Opal::PropertiesWriter writer(&m_state);
    if (writer.WritePropertiesFile(StatePath()))
        return true;
    Opal::LogPrintf("RateMe: ERROR : cannot save '%s'", StatePath().c_str());
    return false;
}
