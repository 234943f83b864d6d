#include "sources/opal/app/OpalAppBase.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/LibraryFactory.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/analytics/KAnalytics.h"
#include "engine/files/KPathRules.h"
#include "engine/files/KResource.h"
#include "engine/os/KSysClock.h"
#include "engine/os/KSystem.h"
#include "engine/render/KRenderer.h"
#include "engine/render/KSplicePacker.h"
#include "engine/system/KLog.h"
#include "engine/system/KLogNotWritten.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KSingleInstance.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/app/AppGameThread.h"
#include "sources/opal/app/AppTextInputHost.h"
#include "sources/opal/app/OpalAnalyticsClock.h"
#include "sources/opal/app/ScreenFrame.h"
#include "sources/opal/app/TouchDispatcher.h"
#include "engine/files/FileUtils.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/cursor/CursorManager.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {
std::atomic<OpalAppBase*> g_app{nullptr};
// Joined to the title to name the single-instance lock.
constexpr const char* kInstanceSuffix = "81e0-0800200-c9a66";
// The setting that keeps the window's multisample samples between starts.
constexpr const char* kMultisampleSetting = "MultisampleSamples";
}  // namespace

KString AnalyticsName(const KString& title)
{
    KString name = title;
    for (char& c : name)
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

OpalAppBase* GetApp()
{
    return g_app.load(std::memory_order_acquire);
}

OpalAppBase::OpalAppBase()
{
    g_app.store(this, std::memory_order_release);
    KSysClock::acquire();
    m_clockAcquired = true;
    m_gameThread = std::make_unique<OpalGameThread>();
    SetAppServices(this);
    SetLayoutServices(this);
    SetSoundHost(this);
    SetDamagedDataHandler(this);
    m_textInput = std::make_unique<AppTextInputHost>(*this);
    SetTextInputHost(m_textInput.get());
    m_afterMessageBox.app = this;
}

OpalAppBase::~OpalAppBase()
{
    // A game thread that TearDown found stuck (it logged that) may still use
    // what it reaches: those parts are left allocated, the rest goes.
    const bool threadStuck = m_gameThread && m_gameThread->isStarted() && !m_gameThread->isIdle();
    auto drop = [threadStuck](auto& part) {
        if (threadStuck)
            (void)part.release();
        else
            part.reset();
    };
    // The teardown order: the game thread, the overlay and frame, the
    // deferred deletes and the managers, the library before the fonts, the
    // fonts before the images their pages are, the sound, the drawing, the
    // listeners, the tables, and the window last.
    drop(m_gameThread);
    drop(m_debugGraphics);
    drop(m_debugFont);
    drop(m_screenFrame);
    drop(m_cursor);
    // What was queued goes while its parents live; what the tree's teardown
    // queues (windows detached from their leaving screens, whose parent
    // links the teardown cleared) goes right after it.
    ProcessDeferredDeletes();
    drop(m_widgets);
    ProcessDeferredDeletes();
    if (threadStuck)
        drop(m_library);
    else
        ReleaseLibrary();
    drop(m_fontManager);
    if (threadStuck)
        drop(m_images);
    else
        ReleaseImageRepository();
    drop(m_sound);
    drop(m_music);
    drop(m_graphics);
    m_touch.reset();
    if (!threadStuck && GetEventListenerRegistry() == m_listeners.get())
        SetEventListenerRegistry(nullptr);
    drop(m_listeners);
    m_properties.reset();
    m_settings.reset();
    drop(m_window);
    KAnalytics::shutdown();
    if (m_clockAcquired)
        KSysClock::release();
    if (m_ownsInstanceLock)
        KSystem::releaseSingleInstance();
    if (GetAppServices() == this)
        SetAppServices(nullptr);
    if (GetLayoutServices() == this)
        SetLayoutServices(nullptr);
    if (GetSoundHost() == this)
        SetSoundHost(nullptr);
    if (GetDamagedDataHandler() == this)
        SetDamagedDataHandler(nullptr);
    if (GetInstalledTextInputHost() == m_textInput.get())
        SetTextInputHost(nullptr);
    OpalAppBase* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

void OpalAppBase::CreateCoreObjects()
{
    if (!m_properties)
        m_properties = std::make_unique<Properties>();
    if (!m_settings)
        m_settings = std::make_unique<Properties>();
    if (!m_listeners) {
        m_listeners = std::make_unique<EventListenerManager>();
        SetEventListenerRegistry(m_listeners.get());
    }
}

void OpalAppBase::CreateManagers()
{
    const bool noMusic = m_settings->GetBoolean("NoMusic", false);
    const bool noSound = m_settings->GetBoolean("NoSound", false);
    if (m_window) {
        m_images = CreateSharedImageRepository();
        m_fontManager = std::make_unique<FontManager>();
    }
    m_cursor = std::make_unique<CursorManager>();
    if (m_window) {
        m_graphics = std::make_unique<Graphics>();
        m_library = CreateMainLibrary(nullptr);
        SetAppObjectLibrary(m_library.get());
    }
    // It registers itself with the listener manager for every event.
    m_widgets = std::make_unique<WidgetManager>();
    // Silent when switched off or when no audio device opens (the sound
    // code reaches this object as its SoundHost for the window check).
    m_music.reset(CreateMusicManager(noMusic));
    m_sound.reset(CreateSoundManager(noSound));
    m_screenFrame = std::make_unique<ScreenFrameBlack>();
    m_touch = std::make_unique<TouchDispatcher>();
}

bool OpalAppBase::SetUpFolders()
{
    SetAppFolderNames(m_company, m_title);
    const KString userData = GetUserDataFolder();
    const KString opened =
        KSystem::openUserDataFolder(CleanFolderName(m_company).c_str(), CleanFolderName(m_title).c_str());
    // Every path that comes from data stays below these two roots.
    KPathRules::setGameFolder(KSystem::getGameFolder().c_str());
    KPathRules::setUserDataFolder(opened.empty() ? userData.c_str() : opened.c_str());
    return !opened.empty();
}

void OpalAppBase::StartLog()
{
    const KString folder = GetUserDataFolder();
    (void)CreateDirectories(folder);
    const KString path = folder + "log.txt";
    // The log itself stays silent when its file cannot be opened; tried first
    // here so that the user hears of it on standard error.
    if (std::FILE* probe = std::fopen(path.c_str(), "ab")) {
        std::fclose(probe);
    } else {
        KLogReportNotWritten(m_title.c_str(), path.c_str(), errno);
        return;
    }
    KLog::open(path.c_str(), m_title.c_str(), m_version.c_str(), false);
    m_logPath = path;
    KResource::setVerbose(true);
}

void OpalAppBase::ReadStartSettings()
{
    if (auto it = m_settings->Booleans().find("IsWindowed"); it != m_settings->Booleans().end())
        m_windowed = it->second;
    if (auto it = m_settings->Booleans().find("UseGameThread"); it != m_settings->Booleans().end())
        m_useGameThread = it->second;
    ReadGameSize("ScreenWidth", m_gameWidth);
    ReadGameSize("ScreenHeight", m_gameHeight);
}

// A size from the properties replaces the design size only within what a
// window and a texture can be: a huge value would give a game size past the
// int range and a screen scale of 0.
void OpalAppBase::ReadGameSize(const char* key, int& size)
{
    const auto found = m_properties->Integers().find(key);
    if (found == m_properties->Integers().end())
        return;
    const int value = found->second;
    if (value >= 1 && value <= kMaxGameSize) {
        size = value;
        return;
    }
    KLog::print("Opal::OpalAppBase: %s %d is outside 1..%d; the game keeps %d", key, value, kMaxGameSize, size);
}

bool OpalAppBase::OpenWindow()
{
    int render = m_renderPreference != 0 ? m_renderPreference : m_properties->GetIntegerOr("Render", 0);
    const KSystem::WindowSystemScope windowSystem;
    const int order[2] = {render == K_RENDER_OPENGL ? K_RENDER_OPENGL : K_RENDER_DIRECT3D9,
                          render == K_RENDER_OPENGL ? K_RENDER_DIRECT3D9 : K_RENDER_OPENGL};
    // The multisample probe of the first start is kept in the settings;
    // later starts make their window with its result. A window that cannot
    // be made with it is tried again with a new probe.
    const int knownSamples = m_settings ? m_settings->GetIntegerOr(kMultisampleSetting, -1) : -1;
    for (int kind : order) {
        m_renderKind = kind;
        for (int samples : {knownSamples, -1}) {
            std::unique_ptr<KWindow> window(KSystem::createGameWindow(static_cast<KRenderSystemType>(kind)));
            if (!window)
                break;
            window->setRenderHints(2048, 1);
            KSystem::setKnownMultisampleSamples(samples);
            KSystem::setChosenMultisampleSamples(-1);
            if (window->createGameWindow(m_gameWidth, m_gameHeight, m_depth, m_windowed, m_title.c_str())) {
                m_window = std::move(window);
                if (m_settings && KSystem::getChosenMultisampleSamples() >= 0)
                    m_settings->SetInteger(kMultisampleSetting, KSystem::getChosenMultisampleSamples());
                ApplyTextureLimits();
                return true;
            }
            if (samples < 0)
                break;
        }
    }
    KLog::print("Opal:OpalAppBase::Init :Error: Creating Render Device!");
    return false;
}

void OpalAppBase::ApplyTextureLimits()
{
    // Pictures are cut into texture pieces only when the device cannot take
    // them whole; until this runs the packer assumes a 512 x 512 device, and
    // larger pictures drawn through a batch (glyph pages, atlases) would
    // show their first piece only.
    int32_t width = 0;
    int32_t height = 0;
    if (m_window->getMaxTextureSize(&width, &height) && width > 0 && height > 0)
        KSplicePacker::setMaxTextureSize(width, height);
    KSplicePacker::setNonSquareAllowed(m_window->supportsNonSquareTextures());
}

bool OpalAppBase::Init()
{
    KSystem::initialize();
    // The user-data folder (0700) first: without $XDG_RUNTIME_DIR the
    // single-instance lock and socket live there. Then the check, before the
    // log opens: a second start must not truncate the first one's log.
    SetUpFolders();
    if (KSystem::activateExistingInstance((m_title + "-" + kInstanceSuffix).c_str())) {
        m_otherInstance = true;
        std::fprintf(stderr, "%s is running already; its window was asked to come to the front\n", m_title.c_str());
        return false;
    }
    m_ownsInstanceLock = true;
    CreateCoreObjects();
    StartLog();
    KSystem::setAppVersionText(m_version.c_str());
    PreInitHook();
    (void)LoadProperties();
    LoadSettings();
    PropertiesLoadedHook();
    ReadStartSettings();
    if (!OpenWindow()) {
        Shutdown();
        return false;
    }
    char resolution[32];
    std::snprintf(resolution, sizeof resolution, "%ix%i", m_window->getScreenWidth(), m_window->getScreenHeight());
    KSystem::setResolutionText(resolution);
    m_window->setEventHandler([this](KWindowEvent* event) { return OnWindowEvent(event); });
    m_window->setMessageHook([this](KWindowHandle window, uint32_t message, uint64_t first, int64_t second) {
        return OnWindowMessage(window, message, first, second);
    });
    CreateManagers();
    UpdateScreenScale(nullptr, true);
    ApplySettingsToManagers();
    KSystem::startTaskQueues();
    if (!InitHook()) {
        // The game may have taken down what the rest of the start uses (the
        // screen frame among them): the start ends here.
        m_initHookFailed = true;
        KLog::print("OPAL: the game refused to start");
        Shutdown();
        return false;
    }
    const int runs = m_settings->GetIntegerOr("RunCount", 0);
    m_settings->SetInteger("RunCount", runs + 1);
    KAnalytics::init(AnalyticsName(m_title), runs, std::make_unique<OpalAnalyticsClock>());
    m_screenFrame->Layout(static_cast<float>(m_gameWidth), static_cast<float>(m_gameHeight));
    return true;
}

void OpalAppBase::ApplySettingsToManagers()
{
    const auto& integers = m_settings->Integers();
    if (auto it = integers.find("MusicVolume"); it != integers.end() && m_music)
        m_music->SetMasterVolume(static_cast<float>(it->second) / 100.0f);
    if (auto it = integers.find("SfxVolume"); it != integers.end() && m_sound)
        m_sound->SetMasterVolume(static_cast<float>(it->second) / 100.0f);
    if (auto it = m_settings->Booleans().find("CustomCursor"); it != m_settings->Booleans().end() && m_cursor)
        m_cursor->Validate(it->second);
    if (m_widgets) {
        m_widgets->AsWidget().SetWidth(GetScreenScale().gameWidth);
        m_widgets->AsWidget().SetHeight(GetScreenScale().gameHeight);
    }
}

KRenderSystem* OpalAppBase::GetRenderSystem()
{
    return m_window ? m_window->getRenderSystem() : nullptr;
}

Font* OpalAppBase::GetDefaultFont()
{
    return m_fontManager ? static_cast<Font*>(m_fontManager->_GetDefaultFont()) : nullptr;
}

KShaderProgram* OpalAppBase::GetColorMatrixProgram()
{
    return m_fontManager ? m_fontManager->GetColorMatrixShader() : nullptr;
}

void OpalAppBase::UpdateScreenScale(Matrix4* matrix, bool recompute)
{
    if (recompute) {
        m_screenTransform.SetIdentity();
        ScreenScale scale;
        scale.gameWidth = 0.0f;
        scale.gameHeight = 0.0f;
        if (m_window) {
            const float w = static_cast<float>(m_window->getClientWidth());
            const float h = static_cast<float>(m_window->getClientHeight());
            scale = ComputeScreenScale(m_scaleMode, w, h, static_cast<float>(m_gameWidth),
                                       static_cast<float>(m_gameHeight));
            if (scale.stretchedByDefault)
                KLog::print("OPAL: Stretching by default");
            m_screenTransform.m[0] = scale.scaleX;
            m_screenTransform.m[5] = scale.scaleY;
            // Drawing matrices work in the y-up space of Transform (points
            // enter with y negated): moving the picture down the window by
            // offsetY is a translation of -offsetY there.
            m_screenTransform.m[12] = scale.offsetX;
            m_screenTransform.m[13] = -scale.offsetY;
            SetScreenScale(scale);
            if (m_graphics)
                m_graphics->Reset(true);
            KLog::print(
                "OPAL: Screen scale: %.3f x %.3f; offset: %.0f x %.0f; game size: %.0f x %.0f; window size: "
                "%.0f x %.0f",
                scale.scaleX, scale.scaleY, scale.offsetX, scale.offsetY, scale.gameWidth, scale.gameHeight, w, h);
        } else {
            SetScreenScale(scale);
        }
    }
    if (matrix != nullptr)
        *matrix = m_screenTransform;
}

void OpalAppBase::SetScreenScaleMode(int mode)
{
    if (mode == m_scaleMode)
        return;
    m_scaleMode = mode;
    UpdateScreenScale(nullptr, true);
    if (m_screenFrame)
        m_screenFrame->Layout(static_cast<float>(m_gameWidth), static_cast<float>(m_gameHeight));
}

void OpalAppBase::SetScreenFrame(std::unique_ptr<ScreenFrame> frame)
{
    m_screenFrame = std::move(frame);
    if (m_screenFrame)
        m_screenFrame->Layout(static_cast<float>(m_gameWidth), static_cast<float>(m_gameHeight));
}

void OpalAppBase::Shutdown()
{
    if (m_shuttingDown.exchange(true))
        return;
    if (m_listeners)
        m_listeners->Shutdown();
    KSystem::stopTaskQueues();
}

void OpalAppBase::OnDamagedData(const KString& path)
{
    std::lock_guard<std::mutex> guard(m_damagedLock);
    if (std::find(m_damagedPaths.begin(), m_damagedPaths.end(), path) != m_damagedPaths.end())
        return;
    m_damagedPaths.push_back(path);
    KLog::print("ERROR: OPAL: the data file %s is damaged", path.c_str());
}

std::vector<KString> OpalAppBase::DamagedDataPaths() const
{
    std::lock_guard<std::mutex> guard(m_damagedLock);
    return m_damagedPaths;
}

void OpalAppBase::HandleDamagedData()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "damaged documents are handed on on the main thread");
    std::vector<KString> fresh;
    {
        std::lock_guard<std::mutex> guard(m_damagedLock);
        fresh.assign(m_damagedPaths.begin() + static_cast<std::ptrdiff_t>(m_damagedHanded), m_damagedPaths.end());
        m_damagedHanded = m_damagedPaths.size();
    }
    for (const KString& path : fresh)
        DamagedDataHook(path);
}

void OpalAppBase::RequestReboot()
{
    m_rebootRequested = true;
    KSystem::stopTaskQueues();
}

void OpalAppBase::DeferredDelete(OpalAnimation::DisplayObject* object)
{
    if (object != nullptr && std::find(m_deferred.begin(), m_deferred.end(), object) == m_deferred.end())
        m_deferred.push_back(object);
}

void OpalAppBase::ProcessDeferredDeletes()
{
    VELTRA_ASSERT(KSystem::isMainThread() && Opal::MayTouchTrees(),
                  "deferred deletions run on the main thread between frames");
    // Deletions may queue more objects; they are handled in the same run.
    for (size_t i = 0; i < m_deferred.size(); ++i) {
        OpalAnimation::DisplayObject* object = m_deferred[i];
        if (OpalAnimation::DisplayObject* parent = object->GetParent())
            parent->RemoveChild(object);
        delete object;
    }
    m_deferred.clear();
}

void OpalAppBase::SetWindowed(bool windowed)
{
    // The record carries the wanted mode, so asking for the current mode
    // changes nothing (a bare toggle would flip it).
    KWindowEvent event;
    event.type = K_EVENT_KEYDOWN;
    event.keyCode = K_VK_RETURN;
    event.modifiers = 2;
    event.reserved0 = windowed ? 1 : 0;
    m_events.push_back(event);
    m_wantedWindowed = windowed;
    ++m_modeRequests;
}

void OpalAppBase::SwitchScreenMode(bool windowed)
{
    if (windowed == m_windowed || !m_window)
        return;
    if (!m_window->toggleFullscreen(!windowed))
        return;
    m_windowed = windowed;
    m_refreshRate = m_window->getRefreshRate() > 0 ? m_window->getRefreshRate() : 60;
    KLog::print("OPAL: SyncRefreshRate = %d", m_refreshRate);
    UpdateScreenScale(nullptr, true);
    if (m_screenFrame)
        m_screenFrame->Layout(static_cast<float>(m_gameWidth), static_cast<float>(m_gameHeight));
    if (m_listeners)
        m_listeners->DisplayModeChanged();
}

void OpalAppBase::WindowModeChanged(bool windowed)
{
    // A report is handled after the records queued before it, which may have
    // switched again since (a press taken while a switch pumped the window):
    // the mode the window is in now is the truth. A stale report taken as
    // it reads would make the next request look met already, and its switch
    // would be lost.
    m_windowed = m_window ? !m_window->isFullscreen() : windowed;
    UpdateScreenScale(nullptr, true);
    if (m_screenFrame)
        m_screenFrame->Layout(static_cast<float>(m_gameWidth), static_cast<float>(m_gameHeight));
    if (m_listeners)
        m_listeners->DisplayModeChanged();
}

void OpalAppBase::SuspendFullscreen()
{
    if (m_window)
        m_window->suspendFullscreen();
}

void OpalAppBase::ShowMessageBox(const KString& text, const KString& caption)
{
    if (!m_window)
        return;
    // The box suspends full screen itself, on the window's thread.
    (void)KSystem::showMessageBox(&m_afterMessageBox, caption.c_str(), text.c_str(), "OK", nullptr, nullptr);
}

int OpalAppBase::GetSample(const char* name)
{
    if (m_library)
        return m_library->GetSample(name != nullptr ? name : "");
    KLog::print("ERROR: Opal::Library::GetSample: '%s' not found", name != nullptr ? name : "");
    return -1;
}

int OpalAppBase::GetStream(const char* name)
{
    if (m_library)
        return m_library->GetStream(name != nullptr ? name : "");
    KLog::print("ERROR: Opal::Library::GetStream: '%s' not found", name != nullptr ? name : "");
    return -1;
}

std::vector<KString> OpalAppBase::GetSampleExportNames()
{
    return m_library ? m_library->GetSampleExportNames() : std::vector<KString>();
}

SharedImageSource* OpalAppBase::GetSharedImageSource()
{
    return m_images.get();
}

std::uint32_t OpalAppBase::GetTime()
{
    return KSysClock::getTime();
}

bool OpalAppBase::IsTouchMode()
{
    return m_window && m_window->isTouchMode();
}

void OpalAppBase::SetTouchMode(bool touchMode)
{
    if (m_window)
        m_window->setTouchMode(touchMode);
}

bool OpalAppBase::TakeScreenshot()
{
    if (!m_window || GetRenderSystem() == nullptr) {
        KLog::print("ERROR: Opal::TakeScreenshot: there is no window to take it from");
        return false;
    }
    m_screenshotsWanted.fetch_add(1);
    return true;
}

void OpalAppBase::SaveWantedScreenshots(KRenderer& renderer)
{
    for (int wanted = m_screenshotsWanted.exchange(0); wanted > 0; --wanted) {
        const KString path = ReserveScreenshotPath(GetUserDataFolder() + "screenshots");
        if (path.empty())
            return;
        if (!renderer.saveReplayedFrame(path.c_str(), 3, m_window->getClientWidth(), m_window->getClientHeight())) {
            KLog::print("ERROR: Opal::TakeScreenshot: '%s' could not be written", path.c_str());
            (void)RemoveFile(path);
            continue;
        }
        KLog::print("OPAL: Screenshot '%s'", path.c_str());
    }
}

}  // namespace Opal
