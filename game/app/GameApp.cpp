#include "game/app/GameApp.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "engine/files/KResource.h"
#include "engine/math/Random.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KWindow.h"
#include "game/app/EventSystemManager.h"
#include "game/app/GameConfig.h"
#include "game/app/Language.h"
#include "game/devconsole/DeveloperConsole.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/StringCompare.h"
#include "game/startup/BrandingScreen.h"
#include "game/startup/DovangScreen.h"
#include "game/startup/LoaderScreen.h"
#include "game/startup/VideoScreen.h"
#include "game/windows/Hints.h"
#include "services/gamedata/PriceProperties.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/socialhelper/SocialHelper.h"
#include "services/gamefront/GameStore.h"
#include "sources/opal/app/ScreenFrame.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/font/CheckChars.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/AppRandom.h"

namespace {

constexpr const char* kVersion = "1.0.0.5";
constexpr const char* kIntroVideoLayout = "screens/video/layout";

bool IsLogoScreen(const KString& name)
{
    return Opal::StringCompare(name, "Dovang") == 0 || Opal::StringCompare(name, "Branding") == 0 ||
           Opal::StringCompare(name, "Video") == 0;
}

// The game folder's copy of a pack; the plain name resolves there too.
KString PackPath(const char* name)
{
    return KString(name);
}

// What the player reads when a data pack is missing or damaged.
KString MissingPackText(const KString& path)
{
    return "The game's data file " + path + " is missing or damaged, so the game cannot start. Install the game again.";
}

// Whether an entry can be read whole from a mounted archive (a copy on
// disk does not count: the check is about the packs). Checked right after
// its pack is mounted, before any later pack could supply the name.
bool CanReadPackedEntry(const char* entry)
{
    if (Opal::ResourceLoader::FileExists(entry) != 1)
        return false;
    unsigned char* data = nullptr;
    std::size_t size = 0;
    const bool read = Opal::ResourceLoader::LoadFile(entry, &data, &size);
    delete[] data;
    return read;
}

// Whether the game cannot go on without the document `path` (a name as
// resolved, with its extension): every one but the intro film's layout,
// without which the film screen moves on by itself.
bool IsNeededDocument(const KString& path)
{
    const std::string& name = path;
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && name.find('/', dot) == std::string::npos;
    const std::string stem = extension ? name.substr(0, dot) : name;
    return KString::compareNoCase(stem.c_str(), kIntroVideoLayout) != 0;
}

// The data file the player is told about when the document `path` cannot be
// read: the pack a read takes it from, else the document on disk.
KString DataFileHolding(const KString& path)
{
    const KString pack = Opal::ResourceLoader::ArchiveHolding(path.c_str());
    const KString& file = pack.empty() ? path : pack;
    if (!file.empty() && file[0] == '/')
        return file;
    return Opal::GetGameFolder() + file;
}

// Opens a library document and says so in the log (the library logs its
// own failures).
bool OpenLogged(Opal::Library& library, const KString& name)
{
    if (!library.OpenRepository(name))
        return false;
    KLog::print("GAME: library '%s' opened", name.c_str());
    return true;
}

}  // namespace

KString ChooseWindowTitle(Opal::Library& strings, const Opal::Properties& properties, const KString& title)
{
    KString chosen;
    if (strings.GetString("window_game_title", chosen))
        return chosen;
    return properties.GetStringOr("window_game_title", title);
}

KString PendingScreenAfterReboot(const KString& current, const KString& pending)
{
    KString next = Opal::StringCompare(current, "Loader") == 0 ? pending : current;
    if (IsLogoScreen(next))
        next.clear();
    return next;
}

GameApp* GetGameApp()
{
    return dynamic_cast<GameApp*>(Opal::GetApp());
}

GameApp::GameApp()
{
    m_company = kCompany;
    m_title = kTitle;
    m_version = kVersion;
    m_gameWidth = 1024;
    m_gameHeight = 768;
    m_windowed = true;
    SetScreenScaleMode(Opal::kScaleFitExtendWidth);
}

GameApp::~GameApp()
{
    // The shutdown hook ran at the end of the main loop; when the loop never
    // ran (Init failed), nothing of the game exists beyond these.
    m_events.reset();
    m_screens.reset();
    if (GetLibrary() != nullptr && GetLibrary()->GetParent() == m_languageLibrary.get())
        GetLibrary()->SetParent(nullptr);
    m_languageLibrary.reset();
    // The profiles borrow the settings, which the base deletes next.
    ProfileManager::DestroyInstance();
    ProfileManager::SetUserSettings(nullptr);
}

void GameApp::PreInitHook()
{
    KResource::setVerbose(false);
    const ArchivePasswords passwords = ReadArchivePasswords(Opal::GetUserDataFolder() + "settings.xml");
    struct Pack {
        const char* name;
        KString password;
        // An entry the game cannot start without: a damaged pack (one the
        // archive readers take for an empty or broken one) fails to give it.
        const char* needed;
    };
    const Pack packs[] = {{"main.pak", passwords.main, "language/language_en.xml"},
                          {"settings.pak", passwords.settings, "properties/resources.xml"}};
    for (const Pack& pack : packs) {
        if (!Opal::ResourceLoader::AddArchive(PackPath(pack.name).c_str(), pack.password.c_str())) {
            KLog::print("ERROR: GAME: %s could not be mounted", pack.name);
            m_unusablePacks.push_back(pack.name);
        } else if (!CanReadPackedEntry(pack.needed)) {
            KLog::print("ERROR: GAME: %s is damaged: its entry %s cannot be read", pack.name, pack.needed);
            m_unusablePacks.push_back(pack.name);
        }
    }
    if (Opal::ResourceLoader::FileExists("custom.pak") != 0)
        (void)Opal::ResourceLoader::AddArchive(PackPath("custom.pak").c_str(), "");
}

void GameApp::PropertiesLoadedHook()
{
    LoadConfig();
    if (IsCheatKeysEnabled())
        KLog::print("GAME: DEBUG ENABLED");
    if (IsDeveloperMode())
        KLog::print("GAME: DEVELOPER ENABLED");
    // The store is not built yet, so it counts as inactive.
    ReadOfflineProperties();
}

void GameApp::LoadConfig()
{
    if (GetProperties() != nullptr && GetSettings() != nullptr)
        (void)LoadConfigDocument(*GetProperties(), *GetSettings());
}

void GameApp::ReadOfflineProperties()
{
    if (GetProperties() != nullptr)
        (void)LoadOfflineProperties(*GetProperties());
}

void GameApp::ChooseLanguage(KString& language, KString& country)
{
    const LanguageChoice choice = ::ChooseLanguage(GetLanguage(), GetProperties()->GetStringOr("language_id", "en"),
                                                   KSystem::getLanguageCode(), KSystem::getCountryCode());
    language = choice.language;
    country = choice.country;
}

void GameApp::OpenLanguageLibrary(const KString& chosen, const KString& country)
{
    Opal::Library& library = *m_languageLibrary;
    KString language = chosen;
    (void)OpenLogged(library, "language/country");
    if (!OpenLogged(library, GetLocalizedFileName("language/language", language, country, ""))) {
        (void)OpenLogged(library, "language/language_en");
        language = "en";
    }
    if (IsTouchMode()) {
        const KString touch = GetLocalizedFileName("language/touch/language", language, country, "_touch");
        if (DocumentExists(touch) && !OpenLogged(library, touch))
            (void)OpenLogged(library, "language/touch/language_en_touch");
    }
    (void)OpenLogged(library, GetLocalizedFileName("properties/fonts", language, country, ""));
    (void)OpenLogged(library, "music/music");
    if (DocumentExists("properties/common"))
        (void)OpenLogged(library, "properties/common");
}

void GameApp::CheckFontCharsets()
{
    Opal::Library& library = *m_languageLibrary;
    std::set<uint32_t> codePoints;
    for (const KString& name : library.GetStringExportNames()) {
        KString text;
        (void)library.GetString(name, text);
        long count = 0;
        uint32_t* units = KString::utf8ToUtf32(text.c_str(), -1, &count);
        for (long i = 0; units != nullptr && i < count; ++i)
            if (units[i] != 0x200B)
                codePoints.insert(units[i]);
        std::free(units);
    }
    const std::vector<KString> fonts = library.GetFontExportNames();
    KLog::print("Checking total fonts: %d", static_cast<int>(fonts.size()));
    const std::vector<uint32_t> wanted(codePoints.begin(), codePoints.end());
    bool missing = false;
    for (const KString& name : fonts) {
        Opal::SharedItem<Opal::Font> font = library.GetFont(name);
        if (!Opal::CheckChars(font.Get(), wanted, true)) {
            KLog::print("WARNING: missing chars for font: %s", name.c_str());
            missing = true;
        }
    }
    if (missing)
        (void)WriteCharsetReport(Opal::GetUserDataFolder(), GetLanguage(), codePoints);
}

bool GameApp::InitHook()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the application's hooks run on the main thread only");
    // The profiles remember the active slot in these settings; the manager
    // itself is made on first use.
    ProfileManager::SetUserSettings(GetSettings());
    GameAnalytics::Init();
    SocialHelper::Create();
    Opal::Properties& properties = *GetProperties();
    if (PropertyFlag("touch_screen", false))
        SetTouchMode(true);
    KString language;
    KString country;
    ChooseLanguage(language, country);
    SetLanguage(language);
    KLog::print("Language setup: %s %s", language.c_str(), country.c_str());

    m_languageLibrary = std::make_unique<Opal::Library>(nullptr);
    OpenLanguageLibrary(language, country);
    m_languageLibrary->Load(true);
    KLog::print("GAME: the language library has loaded");
    if (PropertyFlag("check_fonts", false))
        CheckFontCharsets();

    if (KWindow* window = GetWindow())
        window->setTitle(ChooseWindowTitle(*m_languageLibrary, properties, GetTitle()).c_str());

    Opal::Library* main = GetLibrary();
    const bool ok = m_unusablePacks.empty() && main != nullptr && OpenLogged(*main, "properties/resources");
    if (main != nullptr)
        main->SetParent(m_languageLibrary.get());
    if (DocumentExists("properties/store")) {
        Opal::PropertiesParser parser(&properties, "properties/store");
        (void)parser.ParsePropertiesFile(Opal::DOMDoc::ResolveFileName("properties/store"));
        (void)LeaveOutDamagedCoinAmounts(properties, "properties/store");
    }
    // A pack that could not be used, else a document of the libraries just
    // read that is damaged.
    KString unusable;
    if (!m_unusablePacks.empty())
        unusable = Opal::GetGameFolder() + m_unusablePacks.front();
    for (const KString& damaged : DamagedDataPaths())
        if (unusable.empty() && IsNeededDocument(damaged))
            unusable = DataFileHolding(damaged);
    if (!ok || !unusable.empty()) {
        if (!unusable.empty())
            EndForUnusableData(unusable);
        else
            ShowMessageBox("Can't open properties/resources", "");
        Shutdown();
        ShutdownHook();
        return false;
    }
    // The program-wide generator and the application's own one.
    Opal::SeedRandFromTime();
    Opal::OpalSRand(KSystem::getMilliseconds());
    // The shutdown hook deleted the frame of a game rebuilt after a reboot.
    if (GetScreenFrame() == nullptr)
        SetScreenFrame(std::make_unique<Opal::ScreenFrameBlack>());

    m_screens = std::make_unique<Opal::GameScreenManager>(nullptr);
    // A limit counted from the main menu (--menu-frames) starts there.
    m_screens->SetEnterObserver([this](const KString& name) {
        if (name == KString("MainMenu"))
            m_menuEntered.store(true);
    });
    m_screens->ManageGameScreen("Loader", std::make_unique<LoaderScreen>(this, !m_pendingScreen.empty()), false);
    m_screens->ManageGameScreen("Video", std::make_unique<VideoScreen>(), false);
    m_events = std::make_unique<EventSystemManager>(m_screens.get());
    m_debugMode = IsCheatKeysEnabled();
    SetDebugInfoShown(IsCheatKeysEnabled());
    if (IsDeveloperMode() && GetWidgetManager() != nullptr)
        m_console = std::make_unique<DeveloperConsole>(*GetWidgetManager(),
                                                       Opal::SharedItem<Opal::Font>(GetDefaultFont(), false));
    GameStore::Init();
    return true;
}

void GameApp::EndForUnusableData(const KString& file)
{
    if (m_endedForUnusableData)
        return;
    m_endedForUnusableData = true;
    // Without its data the game has nothing to show: it says why (on
    // standard error too) and ends.
    const KString text = MissingPackText(file);
    KLog::print("ERROR: GAME: %s", text.c_str());
    std::fprintf(stderr, "%s: %s\n", GetTitle().c_str(), text.c_str());
    ShowMessageBox(text, "");
    Shutdown();
}

void GameApp::DamagedDataHook(const KString& path)
{
    if (IsNeededDocument(path))
        EndForUnusableData(DataFileHolding(path));
}

void QueueFirstScreens(Opal::GameScreenManager& screens, const FirstScreenChoice& choice)
{
    if (choice.skipLogos) {
        screens.PushScreen("Loader");
        return;
    }
    screens.QueueScreen("Loader", false);
    if (choice.showVideo)
        screens.QueueScreen("Video", false);
    if (choice.branding) {
        screens.QueueScreen(choice.dovangLast ? "Dovang" : "Branding", false);
        screens.QueueScreen(choice.dovangLast ? "Branding" : "Dovang", true);
    } else {
        screens.QueueScreen("Dovang", true);
    }
}

void GameApp::StartFirstScreens()
{
    if (!m_screens)
        return;
    // The active player's hint flags (the profile manager is made here).
    Hints::Load();
    FirstScreenChoice choice;
    choice.skipLogos = PropertyFlag("dovang_skip", false) || !m_pendingScreen.empty();
    if (!choice.skipLogos) {
        m_screens->ManageGameScreen("Dovang", std::make_unique<DovangScreen>(), false);
        m_screens->ManageGameScreen("Branding", std::make_unique<BrandingScreen>(), false);
        choice.showVideo = ShouldShowIntroVideo();
        choice.branding = PropertyFlag("branding", false);
        choice.dovangLast = PropertyFlag("dovang_last", false);
    }
    QueueFirstScreens(*m_screens, choice);
}

void GameApp::AddScreenMaker(const KString& name, ScreenMaker make)
{
    m_screenMakers.emplace_back(name, std::move(make));
}

void GameApp::RegisterGameScreens()
{
    if (!m_screens)
        return;
    for (const auto& [name, make] : m_screenMakers)
        if (std::unique_ptr<Opal::GameScreen> screen = make())
            m_screens->ManageGameScreen(name, std::move(screen), false);
    (void)SaveSettings();
}

void ReplaceWithPendingOrMenu(Opal::GameScreenManager& screens, const KString& pending)
{
    if (pending.empty() || !ReplaceWithScreenNamed(screens, pending))
        screens.ReplaceScreen("MainMenu");
}

void GameApp::PrepareMainMenu()
{
    if (!m_screens || !m_pendingScreen.empty() || !GetStartScreen().empty())
        return;
    if (Opal::GameScreen* menu = m_screens->FindScreen("MainMenu"))
        menu->BeginPrepare(m_screens.get());
}

void GameApp::ShowMainMenu()
{
    if (!m_screens)
        return;
    KString pending = m_pendingScreen;
    m_pendingScreen.clear();
    // A developer's unattended run may start elsewhere.
    if (pending.empty())
        pending = GetStartScreen();
    ReplaceWithPendingOrMenu(*m_screens, pending);
}

void GameApp::RemoveLogoScreens()
{
    if (!m_screens)
        return;
    m_screens->DeleteGameScreen("Branding", true);
    m_screens->DeleteGameScreen("Dovang", true);
    MarkIntroVideoSeen(ProfileManager::GetInstance()->GetActiveProfile());
}

void MarkIntroVideoSeen(Profile* active)
{
    // Saved with the profile's next save (focus loss, shutdown or any value
    // the game sets).
    if (active != nullptr)
        (void)active->SetInt(ProfileKeys::kVideo, 1);
}

bool ShouldShowIntroVideo(bool filmShipped, const Profile* active)
{
    // Without its layout no film is shipped: there is nothing to show.
    if (!filmShipped)
        return false;
    return active == nullptr || active->GetInt(ProfileKeys::kVideo, 0) == 0;
}

bool GameApp::ShouldShowIntroVideo()
{
    return ::ShouldShowIntroVideo(DocumentExists(kIntroVideoLayout), ProfileManager::GetInstance()->GetActiveProfile());
}

void GameApp::SetMenuFrameLimit(long frames)
{
    m_menuFrames = frames;
    // Unattended until the menu: a limit no run reaches, replaced there.
    if (frames > 0)
        SetFrameLimit(std::numeric_limits<long>::max());
}

void GameApp::FrameDrawnHook()
{
    ++m_framesDrawn;
    if (m_menuFrames > 0 && !m_menuLimitSet && m_menuEntered.load()) {
        m_menuLimitSet = true;
        KLog::print("GAME: the run ends %ld frames after the main menu", m_menuFrames);
        SetFrameLimit(m_framesDrawn + m_menuFrames);
    }
    const bool asked =
        (m_screenshotEvery > 0 && m_framesDrawn % m_screenshotEvery == 0) ||
        std::find(m_screenshotFrames.begin(), m_screenshotFrames.end(), m_framesDrawn) != m_screenshotFrames.end();
    if (asked)
        (void)TakeScreenshot();
}

void GameApp::ParseCommandLine(const KString& text)
{
    if (!text.empty())
        KLog::print("Command line: %s", text.c_str());
}

void GameApp::Shutdown()
{
    // What ends from here on (the screens, the services) sets many values of
    // the profile: it is written once, when its manager ends in the
    // shutdown hook.
    if (!IsShuttingDown())
        ProfileManager::HoldSavesUntilDestroyed();
    OpalAppBase::Shutdown();
}

void GameApp::ShutdownHook()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the application's hooks run on the main thread only");
    // Also on a reboot, which comes here without Shutdown.
    ProfileManager::HoldSavesUntilDestroyed();
    GameStore::Shutdown();
    if (GetLibrary() != nullptr)
        GetLibrary()->SetParent(nullptr);
    m_events.reset();
    m_console.reset();
    // The screens store what they keep in the profile as they leave (the
    // game in progress); then the profile is saved and closed, and the
    // active slot remembered in the settings (saved after this hook). A
    // reboot makes the manager again on first use.
    m_screens.reset();
    ProfileManager::DestroyInstance();
    SetScreenFrame(nullptr);
    m_languageLibrary.reset();
    SocialHelper::Destroy();
    GameAnalytics::Shutdown();
}

bool GameApp::Reboot()
{
    KLog::print("GAME REBOOT");
    const KString current = m_screens ? m_screens->GetCurrentScreenName() : KString();
    m_pendingScreen = PendingScreenAfterReboot(current, m_pendingScreen);
    ShutdownHook();
    if (GetLibrary() != nullptr)
        GetLibrary()->Clear();
    if (!InitHook())
        return false;
    StartFirstScreens();
    return true;
}
