#include "game/app/GameApp.h"

#include <set>

#include "engine/files/KResource.h"
#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/window/KWindow.h"
#include "game/app/EventSystemManager.h"
#include "game/app/GameConfig.h"
#include "game/app/Language.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"
#include "game/startup/BrandingScreen.h"
#include "game/startup/DebugScreen.h"
#include "game/startup/DovangScreen.h"
#include "game/startup/LoaderScreen.h"
#include "game/startup/MenuStandInScreen.h"
#include "game/startup/VideoScreen.h"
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

constexpr const char* kCompany = "Dovang Studio";
constexpr const char* kTitle = "Veltra";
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

}  // namespace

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
}

void GameApp::PreInitHook()
{
    KResource::setVerbose(false);
    const ArchivePasswords passwords = ReadArchivePasswords(Opal::GetUserDataFolder() + "settings.xml");
    if (!Opal::ResourceLoader::AddArchive(PackPath("main.pak").c_str(), passwords.main.c_str()))
        KLog::print("WARNING: GAME: main.pak could not be mounted");
    if (!Opal::ResourceLoader::AddArchive(PackPath("settings.pak").c_str(), passwords.settings.c_str()))
        KLog::print("WARNING: GAME: settings.pak could not be mounted");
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
    (void)library.OpenRepository("language/country");
    if (!library.OpenRepository(GetLocalizedFileName("language/language", language, country, ""))) {
        (void)library.OpenRepository("language/language_en");
        language = "en";
    }
    if (IsTouchMode()) {
        const KString touch = GetLocalizedFileName("language/touch/language", language, country, "_touch");
        if (DocumentExists(touch) && !library.OpenRepository(touch))
            (void)library.OpenRepository("language/touch/language_en_touch");
    }
    (void)library.OpenRepository(GetLocalizedFileName("properties/fonts", language, country, ""));
    (void)library.OpenRepository("music/music");
    if (DocumentExists("properties/common"))
        (void)library.OpenRepository("properties/common");
}

void GameApp::CheckFontCharsets()
{
    Opal::Library& library = *m_languageLibrary;
    std::set<uint32_t> codePoints;
    for (const KString& name : library.GetStringExportNames()) {
        KString text;
        (void)library.GetString(name, text);
        long count = 0;
        std::unique_ptr<uint32_t[]> units(KString::utf8ToUtf32(text.c_str(), -1, &count));
        for (long i = 0; units && i < count; ++i)
            if (units[i] != 0x200B)
                codePoints.insert(units[i]);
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

void GameApp::InitHook()
{
    Opal::Properties& properties = *GetProperties();
    if (properties.GetBoolean("touch_screen", false))
        SetTouchMode(true);
    KString language;
    KString country;
    ChooseLanguage(language, country);
    SetLanguage(language);
    KLog::print("Language setup: %s %s", language.c_str(), country.c_str());

    m_languageLibrary = std::make_unique<Opal::Library>(nullptr);
    OpenLanguageLibrary(language, country);
    m_languageLibrary->Load(true);
    if (properties.GetBoolean("check_fonts", false))
        CheckFontCharsets();

    KString title = GetTitle();
    (void)m_languageLibrary->GetString("window_game_title", title);
    if (KWindow* window = GetWindow())
        window->setTitle(title.c_str());

    Opal::Library* main = GetLibrary();
    const bool ok = main != nullptr && main->OpenRepository("properties/resources");
    if (main != nullptr)
        main->SetParent(m_languageLibrary.get());
    if (DocumentExists("properties/store")) {
        Opal::PropertiesParser parser(&properties);
        (void)parser.ParsePropertiesFile(Opal::DOMDoc::ResolveFileName("properties/store"));
    }
    if (!ok) {
        ShowMessageBox("Can't open properties/resources", "");
        ShutdownHook();
        Shutdown();
        return;
    }
    Opal::OpalSRand(KSystem::getMilliseconds());

    m_screens = std::make_unique<Opal::GameScreenManager>(nullptr);
    m_screens->ManageGameScreen("Loader", std::make_unique<LoaderScreen>(this, !m_pendingScreen.empty()), false);
    m_screens->ManageGameScreen("Video", std::make_unique<VideoScreen>(), false);
    m_events = std::make_unique<EventSystemManager>(m_screens.get());
    m_debugMode = IsCheatKeysEnabled();
    SetDebugInfoShown(IsCheatKeysEnabled());
}

void GameApp::StartFirstScreens()
{
    if (!m_screens)
        return;
    if (GetProperties()->GetBoolean("dovang_skip", false) || !m_pendingScreen.empty()) {
        m_screens->PushScreen("Loader");
        return;
    }
    m_screens->ManageGameScreen("Dovang", std::make_unique<DovangScreen>(), false);
    m_screens->ManageGameScreen("Branding", std::make_unique<BrandingScreen>(), false);
    m_screens->QueueScreen("Loader", false);
    if (ShouldShowIntroVideo())
        m_screens->QueueScreen("Video", false);
    if (GetProperties()->GetBoolean("branding", false)) {
        const bool dovangLast = GetProperties()->GetBoolean("dovang_last", false);
        m_screens->QueueScreen(dovangLast ? "Dovang" : "Branding", false);
        m_screens->QueueScreen(dovangLast ? "Branding" : "Dovang", true);
    } else {
        m_screens->QueueScreen("Dovang", true);
    }
}

void GameApp::RegisterGameScreens()
{
    if (!m_screens)
        return;
    // The main menu's stand-in until the main menu screen takes the name;
    // "Gameplay", "Town" and "Editor" join here as they are built.
    m_screens->ManageGameScreen("MainMenu", std::make_unique<MenuStandInScreen>(), false);
    if (IsCheatKeysEnabled())
        m_screens->ManageGameScreen("Debug", std::make_unique<DebugScreen>(), false);
    (void)SaveSettings();
}

void GameApp::ShowMainMenu()
{
    if (!m_screens)
        return;
    if (!m_pendingScreen.empty()) {
        const KString pending = m_pendingScreen;
        m_pendingScreen.clear();
        if (m_screens->ReplaceScreen(pending))
            return;
    }
    m_screens->ReplaceScreen("MainMenu");
}

void GameApp::RemoveLogoScreens()
{
    if (!m_screens)
        return;
    m_screens->DeleteGameScreen("Branding", true);
    m_screens->DeleteGameScreen("Dovang", true);
    // The intro video counts as seen once the active profile can record it.
}

bool GameApp::ShouldShowIntroVideo()
{
    // No film is shipped without its layout; then there is nothing to show.
    // With one, the profile's "video" value decides once profiles exist.
    return DocumentExists(kIntroVideoLayout);
}

void GameApp::ParseCommandLine(const KString& text)
{
    if (!text.empty())
        KLog::print("Command line: %s", text.c_str());
}

void GameApp::ShutdownHook()
{
    if (GetLibrary() != nullptr)
        GetLibrary()->SetParent(nullptr);
    m_events.reset();
    m_screens.reset();
    if (Opal::ScreenFrame* frame = GetScreenFrame())
        frame->SetVisible(false);
    m_languageLibrary.reset();
}

bool GameApp::Reboot()
{
    KLog::print("GAME REBOOT");
    const KString current = m_screens ? m_screens->GetCurrentScreenName() : KString();
    if (Opal::StringCompare(current, "Loader") != 0)
        m_pendingScreen = current;
    if (IsLogoScreen(m_pendingScreen))
        m_pendingScreen.clear();
    ShutdownHook();
    if (GetLibrary() != nullptr)
        GetLibrary()->Clear();
    InitHook();
    StartFirstScreens();
    return true;
}
