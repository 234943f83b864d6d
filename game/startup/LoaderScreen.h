#pragma once

// The loader, managed as "Loader": the bottom of the start-up stack. It
// shows the title picture, the version and a progress bar while the
// application's main library loads in the background, from the loader's
// entry on (its fade-in only draws). On the very first start it first
// measures the machine with two short frame-rate probes and stores the
// result as the blur and render-to-texture quality switches, and loads
// after them. When loading has finished it registers the game's screens and
// leaves, as soon as its fade-in has ended (after a reboot, in developer
// mode or in an unattended run) or when the player presses
// Play (a click) or any key but Escape (the back key, which ends the game
// here), for the screen that was current before a reboot or the main menu.
// It unregisters itself when it is left.
//
// The probe thresholds are pure functions below, so they are tested
// without drawing a frame.

#include <functional>

#include "game/screens/ScreenWidgetStretch.h"
#include "sources/opal/shell/PerfMonitor.h"

class StartupFlow;

namespace OpalAnimation {
class RenderTargetDO;
}

// Draws per second the first probe found below which the render-to-texture
// probe runs instead of the blur probe (when there is a render target).
inline constexpr int kLoaderBlurRateFloor = 56;
// Switching render-to-texture off helped: more than 10 % or 10 frames more.
bool IsRenderToTextureTooSlow(const Opal::PerfMonitorChange& change);
// Blur cost more than 10 % or 10 frames, or left fewer than 40 frames.
bool IsBlurTooSlow(const Opal::PerfMonitorChange& change, int drawRate);

// Touch and tablet layouts open the session-check window ("WindowSync") on
// the loader once its library has loaded, and the loader completes when it
// has closed (`onClosed`). Returns whether such a window is showing: false
// on a desktop layout or without its dialog, and the loader goes on at once.
bool OpenSessionWindowOnTablets(Opal::ScreenWidget* owner, std::function<void()> onClosed);

class LoaderScreen : public ScreenWidgetStretch {
public:
    // `reload`: the game is being rebuilt after a reboot.
    LoaderScreen(StartupFlow* flow, bool reload);
    ~LoaderScreen() override;

    void OnInit() override;
    void OnCleanup() override;
    void OnLibraryFinished(Opal::Library* library) override;
    void OnLibraryProgress(Opal::Library* library, float fraction) override;
    bool OnLibraryError(Opal::Library* library, const KString& message) override;
    void OnButtonClickedByName(const KString& name) override;
    void KeyDown(int keyCode) override;
    // Every 100 ticks (0 included) the social button is refreshed.
    void Tick() override;

    // The fraction on "Progress/Fill": a progress bar's progress, or the
    // right-hand part of an ImageRect's picture.
    void ShowProgress(float fraction);
    // "Facebook" is shown exactly while the player is not logged in to the
    // social service.
    void RefreshSocialButton();
    bool IsLoaded() const { return m_loaded; }
    bool IsReload() const { return m_reload; }
    // The monitor the probes read; tests feed it.
    Opal::PerfMonitor& GetPerfMonitor() { return m_monitor; }
    // The probe results as they stand.
    int GetMeasuredFrameRate() const { return m_measuredRate; }
    bool IsBlurMarkedTooSlow() const { return m_blurTooSlow; }
    bool IsRenderToTextureMarkedTooSlow() const { return m_rttTooSlow; }

    // The probe steps, public for the tests that drive them with a fed
    // monitor: the first measurement, the choice of the second probe and
    // its two forms.
    void StartFirstProbe();
    void ChooseSecondProbe();
    void RunRenderToTextureProbe();
    void RunBlurProbe();

private:
    void AppendProbeChain();
    // After the probes of a first start.
    void AppendLoadStart();
    // The main library's background load; it runs while the loader fades
    // in, which only draws.
    void StartLoading();
    void Complete();
    // The screen change waits for the loader's fade-in to end (a change
    // asked for during it would cut it short).
    void LeaveAfterTransition();
    void Leave();
    void StoreProbeResults();
    Opal::Library* MainLibrary() const;

    StartupFlow* m_flow;  // not owned
    bool m_reload;
    bool m_loaded = false;
    bool m_listening = false;
    bool m_waitingForSync = false;  // the session window is open
    Opal::PerfMonitor m_monitor;
    int m_measuredRate = 0;
    bool m_blurTooSlow = false;
    bool m_rttTooSlow = false;
    OpalAnimation::RenderTargetDO* m_rtt = nullptr;  // in the layout
};
