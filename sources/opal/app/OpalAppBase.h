#pragma once

// The application object: one per process. It starts everything in order
// (single instance, folders, log, settings and properties, the window with
// its render device, the managers, the screen scale and volumes), runs the
// frame loop (MainLoop: fixed 10 ms logic steps, one variable step, the
// recording of the frame, replay and present; optionally the logic on the
// game thread), turns window input into listener broadcasts, saves the
// settings and tears down in reverse order. The game derives from it: its
// constructor sets the names, game size and scale mode, and it overrides
// the hooks and Reboot.
//
// It implements the narrow interfaces the lower parts of the high layer see
// (AppServices, LayoutServices, SoundHost, DamagedDataHandler,
// EventListenerRegistry through its listener manager) and installs itself for
// them while it lives.
//
// Threads: everything here belongs to the main thread, except UpdateFrame and
// what it calls (DrawFrame and the listeners' updates), which are the update
// thread's: the game thread while UseGameThread is on, else the main thread.
// The main thread waits for the game thread to be idle before it handles the
// next events. Shutdown may be called from either.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/math/Matrix4.h"
#include "engine/system/KString.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KWindowEvent.h"
#include "sources/opal/app/DebugOverlay.h"
#include "sources/opal/app/FrameTimer.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/shell/DamagedData.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/sound/SoundHost.h"

class KWindow;
class KRenderer;

namespace OpalAnimation {
class DisplayObject;
}

namespace Opal {

class CursorManager;
class EventListenerManager;
class Font;
class FontManager;
class Graphics;
class AppTextInputHost;
class Library;
class SharedImageRepository;
class OpalGameThread;
class MusicManager;
class Properties;
class ScreenFrame;
class SoundManager;
class TouchDispatcher;
class WidgetManager;

class OpalAppBase : public AppServices, public LayoutServices, public SoundHost, public DamagedDataHandler {
public:
    OpalAppBase();
    OpalAppBase(const OpalAppBase&) = delete;
    OpalAppBase& operator=(const OpalAppBase&) = delete;
    ~OpalAppBase() override;

    // --- hooks for the game
    // False when the game cannot start; it has told the player why and shut
    // down what it made. Init then ends the start: nothing more is made or
    // laid out, and it answers false.
    [[nodiscard]] virtual bool InitHook() { return true; }
    virtual void PreInitHook() {}
    virtual void PropertiesLoadedHook() {}
    virtual void ShutdownHook() {}
    // Rebuilds the game after Ctrl+R; false ends the program.
    virtual bool Reboot() { return true; }
    // Once a box of ShowMessageBox is closed, on the thread that showed it.
    virtual void AfterMessageBoxHook() {}
    // On the main thread after the frame has been drawn into the back buffer
    // and before it is presented (a screenshot there holds the whole frame).
    virtual void FrameDrawnHook() {}
    // On the main thread between two passes of the loop (the game thread
    // idle), once for each document reported as damaged, in the order
    // reported. The report is logged; nothing else happens here.
    virtual void DamagedDataHook(const KString& path) { (void)path; }

    // --- names and flags
    virtual void SetTitle(const KString& title) { m_title = title; }
    virtual KString GetTitle() const { return m_title; }
    virtual KString GetCompanyName() const { return m_company; }
    virtual KString GetVersion() const { return m_version; }
    virtual bool IsDebugInfoShown() const { return m_debugInfoShown; }
    virtual void SetDebugInfoShown(bool shown) { m_debugInfoShown = shown; }
    virtual float GetSpeed() const { return m_speed; }
    virtual bool IsShuttingDown() const { return m_shuttingDown.load(); }
    // Once: sets the shutting-down flag, broadcasts Shutdown and stops the
    // task queues from accepting tasks. The loop ends at its next check.
    virtual void Shutdown();
    virtual void RequestReboot();
    // Deletes the object (after taking it from its parent) at the end of the
    // frame; queuing it twice deletes it once.
    virtual void DeferredDelete(OpalAnimation::DisplayObject* object);
    virtual Properties* GetSettings() { return m_settings.get(); }
    Properties* GetProperties() override { return m_properties.get(); }
    virtual bool IsWindowed() const { return m_windowed; }
    // The mode the window is asked to be in: the mode the last queued request
    // asks for while one waits, else the mode it is in. What a player sees as
    // the mode chosen (the options window's tick shows it).
    bool IsWindowedWanted() const { return m_modeRequests > 0 ? m_wantedWindowed : m_windowed; }
    // Asks for the opposite of the wanted mode, not of the mode the window is
    // still in: each of several quick presses counts, so an even number of
    // them ends in the mode they started from. Every toggle goes through here
    // (Alt+Enter and F10, Ctrl+Enter, the options window's tick).
    virtual void ToggleWindowed() { SetWindowed(!IsWindowedWanted()); }
    // Queues a switch to the wanted mode; nothing happens when the window is
    // in that mode already by the time the request is handled.
    virtual void SetWindowed(bool windowed);
    // False when none of the three properties files exists, else the
    // parser's result.
    [[nodiscard]] virtual bool LoadProperties();
    virtual void LoadSettings();
    // Writes the user's settings file atomically; false, with a log line,
    // when it cannot be written (the old file then stays as it was).
    [[nodiscard]] virtual bool SaveSettings();
    virtual void SuspendFullscreen();
    // A box with one button "OK". Asked for by the update pass (or off the
    // window's thread) it is shown once the pass is over, and the call
    // returns at once (KMessageBox.h); the box leaves full screen while it is
    // open.
    void ShowMessageBox(const KString& text, const KString& caption) override;
    virtual void StartLog();

    // --- start-up, loop, scale
    // False when another instance runs (it was asked to come to the front),
    // no render device could be made, or InitHook refused the start.
    [[nodiscard]] bool Init();
    // True after InitHook refused the start (the game has told the player).
    bool DidInitHookFail() const { return m_initHookFailed; }
    void MainLoop();
    void SetScreenScaleMode(int mode);
    virtual void SwitchScreenMode(bool windowed);
    // Set while an edit box has the keyboard (through the text-input host the
    // application installs); the next back or escape event only clears it.
    void SetTextInputActive(bool active) { m_textInputActive.store(active); }
    bool IsTextInputActive() const { return m_textInputActive.load(); }
    virtual bool IsTouchMode();
    void SetTouchMode(bool touchMode);
    int GetWidth() const { return m_gameWidth; }
    KWindow* GetWindow() { return m_window.get(); }
    Graphics* GetGraphics() { return m_graphics.get(); }
    EventListenerManager* GetEventListenerManager() { return m_listeners.get(); }
    WidgetManager* GetWidgetManager() { return m_widgets.get(); }
    CursorManager* GetCursorManager() { return m_cursor.get(); }
    // The application's resource library (none before Init or without a
    // window).
    Library* GetLibrary() { return m_library.get(); }
    TouchDispatcher* GetTouchDispatcher() { return m_touch.get(); }
    ScreenFrame* GetScreenFrame() { return m_screenFrame.get(); }
    bool IsUsingGameThread() const { return m_useGameThread; }
    // True after Init found another instance running (the program then
    // ends with success).
    bool IsOtherInstanceRunning() const { return m_otherInstance; }
    // The log file's path; empty when no log is written (standard error then
    // said why).
    const KString& GetLogPath() const { return m_logPath; }

    // --- events
    bool OnWindowEvent(KWindowEvent* event);
    bool OnWindowMessage(void* window, uint32_t message, uint64_t first, int64_t second);
    // Drains the event queue; false when it was empty.
    bool ProcessEvents();
    void GotFocus();
    void LostFocus();

    // --- one frame (Part of MainLoop; public for tests and the game thread)
    void UpdateFrame(FrameTimer& timer);
    void DrawFrame(Graphics* graphics);
    void ProcessDeferredDeletes();
    // The debug overlays, drawn in window pixels after the frame: the mouse
    // panel (F3) and the information panel (pages 1 and 2 of F1). Both need
    // the overlay font and drawing context that the first key press with the
    // debug information on makes.
    void DrawMouseInfo();
    void DrawDebugInfo();
    // On the main thread before the frame is drawn: takes the facts the
    // overlays that are on will show (some come from the device, which only
    // this thread may ask).
    void PrepareDebugOverlays();
    Font* GetDebugFont() { return m_debugFont.get(); }
    // F1 cycles the information page 0, 1, 2; F3 switches the mouse panel.
    int GetDebugPage() const { return m_debugPage; }
    bool IsMouseInfoShown() const { return m_mouseInfoShown; }
    Graphics* GetDebugGraphics() { return m_debugGraphics.get(); }

    // --- program options (the entry point's command line)
    // Ends the loop after that many passes (0: no limit).
    void SetFrameLimit(long frames) { m_frameLimit = frames; }
    // 1 tries OpenGL first, 3 Direct3D 9 first; 0 leaves it to the
    // properties' Render value.
    void SetRenderPreference(int kind) { m_renderPreference = kind; }
    // The longest wait for the game thread at teardown (10 s by default).
    void SetTeardownWait(uint32_t milliseconds) { m_teardownWaitMs = milliseconds; }

    // --- AppServices and SoundHost
    bool HasWindow() override { return m_window != nullptr; }
    KRenderSystem* GetRenderSystem() override;
    void UpdateScreenScale(Matrix4* matrix, bool recompute) override;
    Font* GetDefaultFont() override;
    KShaderProgram* GetColorMatrixProgram() override;
    SharedImageSource* GetSharedImageSource() override;

    // --- LayoutServices
    int GetGameWidth() override { return m_gameWidth; }
    int GetGameHeight() override { return m_gameHeight; }
    float GetScreenAreaWidth() override { return GetScreenScale().gameWidth; }
    float GetScreenAreaHeight() override { return GetScreenScale().gameHeight; }

    // --- DamagedDataHandler
    // Any thread: logs the report and keeps the document for DamagedDataHook
    // (a document reported again is ignored).
    void OnDamagedData(const KString& path) override;
    // The documents reported as damaged so far, in the order reported.
    std::vector<KString> DamagedDataPaths() const;

    // --- SoundHost
    SoundManager* GetSoundManager() override { return m_sound.get(); }
    MusicManager* GetMusicManager() override { return m_music.get(); }
    // Through the application's resource library: -1 after the library's
    // "not found" line for an absent name (and always without a library).
    int GetSample(const char* name) override;
    int GetStream(const char* name) override;
    std::vector<KString> GetSampleExportNames() override;
    std::uint32_t GetTime() override;

    // Asks for a screenshot into <user-data>/screenshots/ (from any thread).
    // It is saved on the main thread from the next frame the window shows,
    // once that frame is whole in the back buffer and before it is shown:
    // never from a frame the update pass is still recording. False when there
    // is no window to take it from.
    [[nodiscard]] bool TakeScreenshot();

protected:
    friend class AppTextInputHost;
    // Whether a key is held right now (the keyboard's state); tests script it.
    virtual bool IsKeyHeld(KKeyCode key);
    // The event queue, the listener manager and the two property tables
    // (the first things Init makes; tests of the parts that need no window
    // call it alone).
    void CreateCoreObjects();
    // The resource library and the shared image repository, each stopped
    // and freed in the order the fonts need (library first, images last).
    void ReleaseLibrary();
    void ReleaseImageRepository();
    // The managers that need no window, in start-up order.
    void CreateManagers();
    // Replaces the frame drawn around the game area (none: no frame), laid
    // out for the current game size.
    void SetScreenFrame(std::unique_ptr<ScreenFrame> frame);
    // The window mode and game thread from the settings, the game size from
    // the properties (sizes outside 1..kMaxGameSize are refused with a log
    // line and the design size kept).
    void ReadStartSettings();
    static constexpr int kMaxGameSize = 16384;

    KString m_company = "Dovang";
    KString m_title = "Dovang App";
    KString m_version = "1.0";
    KString m_logPath;
    int m_gameWidth = 1024;
    int m_gameHeight = 768;
    int m_depth = 32;
    int m_scaleMode = kScaleFit;
    // The window mode until the settings say otherwise.
    bool m_windowed = false;
    bool m_debugMode = true;
    bool m_useGameThread = true;
    float m_speed = 1.0f;

private:
    bool SetUpFolders();
    void ReadGameSize(const char* key, int& size);
    [[nodiscard]] bool OpenWindow();
    // Hands the device's largest texture and its non-square support to the
    // picture splicer.
    void ApplyTextureLimits();
    void ApplySettingsToManagers();
    void WindowModeChanged(bool windowed);
    // The window's handlers run on the main thread, and the window also pumps
    // its messages inside the flip, while the game thread may be recording
    // the next frame. Each handler calls this first: the game thread finishes
    // its frame, and the main thread takes the pumping role back, so a
    // handler never runs game code beside the update pass.
    void WaitForGameThreadFrame();
    // The pointer left the window: queues a button-up for each button the
    // widget manager holds (right, middle, left).
    void QueueButtonUpsOnLeave();
    bool HandleDebugKey(int keyCode);
    // Makes the overlay font and drawing context once (needs the font
    // manager).
    void EnsureDebugOverlay();
    std::unique_ptr<Font> MakeDebugFont();
    void ReleaseDebugOverlay();
    DebugInfoFacts CollectDebugInfoFacts();
    void HandleKeyDown(const KWindowEvent& event);
    void DispatchEvent(const KWindowEvent& event);
    void RunPass(FrameTimer& timer, KRenderer* renderer);
    // Hands DamagedDataHook the documents reported since the last call.
    void HandleDamagedData();
    // Saves the screenshots asked for since the last pass from the frame the
    // last replay drew.
    void SaveWantedScreenshots(KRenderer& renderer);
    void LogLoopEnd(const FrameTimer& timer, const TimeStat& loop);
    void TearDown();
    void ReleaseManagers();

    std::unique_ptr<Graphics> m_graphics;
    std::unique_ptr<ScreenFrame> m_screenFrame;
    std::vector<KWindowEvent> m_events;
    // The mode the last queued SetWindowed asks for, and how many of its
    // records are queued or being switched (IsWindowedWanted).
    bool m_wantedWindowed = false;
    int m_modeRequests = 0;
    std::vector<OpalAnimation::DisplayObject*> m_deferred;
    std::atomic<bool> m_shuttingDown{false};
    std::atomic<int> m_screenshotsWanted{0};
    bool m_rebootRequested = false;
    std::unique_ptr<KWindow> m_window;
    Matrix4 m_screenTransform;
    // Written by the edit boxes on the update thread, read by the event
    // handling on the main thread.
    std::atomic<bool> m_textInputActive{false};
    std::unique_ptr<AppTextInputHost> m_textInput;
    // Hears each closed box of ShowMessageBox and runs the after-box hook.
    struct AfterMessageBox : KMessageBoxListener {
        OpalAppBase* app = nullptr;
        void onMessageBoxResult(int) override { app->AfterMessageBoxHook(); }
    };
    AfterMessageBox m_afterMessageBox;
    int m_renderKind = 0;
    int m_refreshRate = 60;
    std::unique_ptr<OpalGameThread> m_gameThread;
    bool m_debugInfoShown = false;
    bool m_mouseInfoShown = false;
    int m_debugPage = 0;
    // The debug overlays' font and drawing context (identity base
    // transform: window pixels), and what PrepareDebugOverlays took for them.
    std::unique_ptr<Font> m_debugFont;
    std::unique_ptr<Graphics> m_debugGraphics;
    bool m_debugOverlayMade = false;
    DebugInfoFacts m_debugFacts;
    KString m_drawRateText;
    std::unique_ptr<SoundManager> m_sound;
    std::unique_ptr<MusicManager> m_music;
    std::unique_ptr<FontManager> m_fontManager;
    // One image per path and variant, for every library (made before the
    // fonts, whose pages it may hold; freed after them).
    std::unique_ptr<SharedImageRepository> m_images;
    // The application's resource library, the parent of every screen's.
    std::unique_ptr<Library> m_library;
    std::unique_ptr<WidgetManager> m_widgets;
    std::unique_ptr<Properties> m_properties;
    std::unique_ptr<Properties> m_settings;
    std::unique_ptr<CursorManager> m_cursor;
    std::unique_ptr<EventListenerManager> m_listeners;
    std::unique_ptr<TouchDispatcher> m_touch;
    bool m_ownsInstanceLock = false;
    bool m_otherInstance = false;
    bool m_initHookFailed = false;
    // The damaged documents reported (from any thread), and how many of
    // them DamagedDataHook has had.
    mutable std::mutex m_damagedLock;
    std::vector<KString> m_damagedPaths;
    std::size_t m_damagedHanded = 0;
    bool m_clockAcquired = false;
    long m_frameLimit = 0;
    int m_renderPreference = 0;
    uint32_t m_teardownWaitMs = 10000;
};

// The process-wide application object; none outside its lifetime.
OpalAppBase* GetApp();

// The name analytics knows the application by: the title in lower case with
// every space replaced by "_".
KString AnalyticsName(const KString& title);

// The end-of-run line on the largest use of the frame vertex cache, and a
// warning above three quarters of it.
void LogVertexCacheUse(int32_t peakBytes);

}  // namespace Opal
