/*
 * Drives start-up from the first picture to the menu as a chain of callbacks. OnInit builds the
 * layout, listens to the main library and then either queues the probes or starts the load at
 * once. The probes run as queued steps with waits between them, and the last step starts the load.
 * The library's finish call leads, directly or through the session window, to Complete, which has
 * the screens registered and opens the way to Leave. The flags for listening, waiting and loaded
 * keep these steps from running twice or too early.
 */
#include "game/startup/LoaderScreen.h"

#include <algorithm>

#include "engine/system/KLog.h"
#include "engine/window/KWindowEvent.h"
#include "game/controls/SimpleObjects.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LayoutPruning.h"
#include "game/screens/MutatorLambda.h"
#include "game/startup/StartupFlow.h"
#include "game/windows/OpenWindow.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Progressbar.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/sound/GameSound.h"

namespace {

constexpr float kProbeSeconds = 2.0f;
// A little longer than the probe itself, so its callback has stored the result before the next
// queued step reads it.
constexpr float kProbeWait = 2.1f;
// Ticks between two looks at the social login for the "Facebook" button.
constexpr int kSocialButtonTicks = 100;
// Only touch and tablet layouts hold the session-check dialog; the desktop
// content ships without it.
constexpr const char* kSessionDialog = "WindowSync";

}  // namespace

// The ratio limit is exclusive and the difference limit inclusive: going from 100 to 110 draws
// counts through the difference of 10.
bool IsRenderToTextureTooSlow(const Opal::PerfMonitorChange& change)
{
    return change.drawRatio > 0.1f || change.drawDifference >= 10;
}

// A loss is negative here. Falling from 42 to 39 draws loses only 3, yet it counts because 39 is
// under the floor of 40.
bool IsBlurTooSlow(const Opal::PerfMonitorChange& change, int drawRate)
{
    return change.drawRatio < -0.1f || change.drawDifference <= -10 || drawRate < 40;
}

LoaderScreen::LoaderScreen(StartupFlow* flow, bool reload) : m_flow(flow), m_reload(reload)
{
    tick_count = 0;
}

LoaderScreen::~LoaderScreen()
{
    // Covers a loader deleted without OnCleanup, which clears the flag; otherwise the library
    // would keep a pointer to a deleted listener.
    if (m_listening) {
        if (Opal::Library* main = MainLibrary())
            main->RemoveListener(this);
    }
}

Opal::Library* LoaderScreen::MainLibrary() const
{
    Opal::OpalAppBase* app = Opal::GetApp();
    return app != nullptr ? app->GetLibrary() : nullptr;
}

void LoaderScreen::OnInit()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    const bool probed = settings != nullptr && settings->GetBoolean("PerfTest", false);
    KString layout = "screens/loader/reload";
    if (!m_reload) {
        KString title = "screens/loader/title_" + GetLanguage();
        // A language without a title picture of its own gets the English one.
        if (Opal::DOMDoc::ResolveFileName(title).empty())
            title = "screens/loader/title_en";
        if (Opal::Library* own = GetScreenLibrary())
            (void)own->OpenRepository(title);
        layout = "screens/loader/layout";
    }
    OpenFile(layout);
    LoadLibrary(true);
    if (auto* version = dynamic_cast<OpalAnimation::Label*>(FindChild("Label_Version")); version && app)
        version->SetText(app->GetVersion());
    m_rtt = dynamic_cast<OpalAnimation::RenderTargetDO*>(FindChild("ScreenRTT"));
    // The stored switches apply only once a probe has set them. On a first start the render target
    // stays as the layout has it, so that the probes can measure it.
    if (probed)
        ApplyPerformanceSettings(this, "ScreenRTT");
    ApplyDeviceTags(this, false);
    InitAll();
    // Listening begins before any path below starts the load, so no progress or finish call is
    // missed.
    if (Opal::Library* main = MainLibrary()) {
        main->AddListener(this);
        m_listening = true;
    }
    if (m_flow != nullptr)
        m_flow->RemoveLogoScreens();
    if (!m_reload) {
        if (!IsDeveloperMode())
            (void)PlayMutatorList(this, "LoadInit", false, false);
        if (!probed)
            AppendProbeChain();
        else
            StartLoading();
    } else {
        StartLoading();
    }
    ShowProgress(0.0f);
    if (!m_reload)
        Opal::SwitchMusic("MENU", true);
    RefreshSocialButton();
}

void LoaderScreen::RefreshSocialButton()
{
    // Offered only while the player is not logged in to the social service.
    if (OpalAnimation::DisplayObject* facebook = FindChild("Facebook"))
        facebook->SetVisible(!SocialHelper::IsLoggedIn());
}

void LoaderScreen::Tick()
{
    ScreenWidgetStretch::Tick();
    if (tick_count % kSocialButtonTicks == 0)
        RefreshSocialButton();
}

void LoaderScreen::OnCleanup()
{
    if (m_listening) {
        if (Opal::Library* main = MainLibrary())
            main->RemoveListener(this);
        m_listening = false;
    }
    // A probe still running when the screen closes gets no more update or draw events, and its
    // callback captures this screen.
    m_monitor.RemoveEventFlags(Opal::EventListener::kUpdateEvents | Opal::EventListener::kDrawEvents);
    UnmanageScreen(this);
}

// Queues measure, wait, choose. The second probe can't be queued here because its kind depends on
// the first result; ChooseSecondProbe adds it, another wait and the load start when its turn
// comes.
void LoaderScreen::AppendProbeChain()
{
    AddMutator(std::make_unique<MutatorLambda>([this] { StartFirstProbe(); }), false);
    AddMutator(std::make_unique<OpalAnimation::MutatorWait>(kProbeWait, true), false);
    AddMutator(std::make_unique<MutatorLambda>([this] { ChooseSecondProbe(); }), false);
}

// The load comes last in the queue so that its background work doesn't lower the frame rates being
// measured.
void LoaderScreen::AppendLoadStart()
{
    AddMutator(std::make_unique<MutatorLambda>([this] { StartLoading(); }), false);
}

void LoaderScreen::StartFirstProbe()
{
    KLog::print("TEST: Performance");
    m_monitor.Start(kProbeSeconds, [this](const Opal::PerfMonitorSample& sample) {
        m_measuredRate = sample.drawRate;
        KLog::print("TEST: Performance (fps: %d)", m_measuredRate);
    });
}

void LoaderScreen::ChooseSecondProbe()
{
    // At 50 draws with a render target, blur is ruled out untested and only the target is probed.
    // At 60, or without a target, blur is probed and render-to-texture stays enabled.
    if (m_rtt != nullptr && m_measuredRate < kLoaderBlurRateFloor) {
        m_blurTooSlow = true;
        AddMutator(std::make_unique<MutatorLambda>([this] { RunRenderToTextureProbe(); }), false);
    } else {
        AddMutator(std::make_unique<MutatorLambda>([this] { RunBlurProbe(); }), false);
    }
    AddMutator(std::make_unique<OpalAnimation::MutatorWait>(kProbeWait, true), false);
    AppendLoadStart();
}

// Measures the target's cost by taking it away: if the rate rises from 50 to 62 without it, the
// gain of 12 marks it as too slow. The callback switches it back on whatever the result, since the
// stored setting decides its later use.
void LoaderScreen::RunRenderToTextureProbe()
{
    KLog::print("TEST: disable rtt");
    if (m_rtt != nullptr)
        m_rtt->SetDisabled(true);
    m_monitor.Start(kProbeSeconds, [this](const Opal::PerfMonitorSample& sample) {
        const Opal::PerfMonitorChange change = m_monitor.GetLastChange();
        m_rttTooSlow = IsRenderToTextureTooSlow(change);
        if (m_rtt != nullptr)
            m_rtt->SetDisabled(false);
        StoreProbeResults();
        KLog::print("TEST: disable rtt (fps: %d, increase: %d) %s", sample.drawRate, change.drawDifference,
                    m_rttTooSlow ? "RTT DISABLED" : "RTT ENABLED");
    });
}

void LoaderScreen::RunBlurProbe()
{
    KLog::print("TEST: Blur");
    (void)PlayMutatorListOn("BlurShader", "TestBlurVFX");
    m_monitor.Start(kProbeSeconds, [this](const Opal::PerfMonitorSample& sample) {
        const Opal::PerfMonitorChange change = m_monitor.GetLastChange();
        m_blurTooSlow = IsBlurTooSlow(change, sample.drawRate);
        StoreProbeResults();
        // The change is negative for a loss, so the sign is turned for the log: a change of -12
        // prints as a drop of 12.
        KLog::print("TEST: Blur (fps: %d, drop: %d) %s", sample.drawRate, -change.drawDifference,
                    m_blurTooSlow ? "BLUR DISABLED" : "BLUR ENABLED");
    });
}

// Runs only from the second probe's callback. "PerfTest" is the mark OnInit reads to skip the
// probes, so a start that ends before this point measures again next time.
void LoaderScreen::StoreProbeResults()
{
    if (Opal::OpalAppBase* app = Opal::GetApp(); app != nullptr && app->GetSettings() != nullptr)
        app->GetSettings()->SetBoolean("PerfTest", true);
    SetBlurEnabled(!m_blurTooSlow);
    SetRenderToTextureEnabled(!m_rttTooSlow);
}

void LoaderScreen::StartLoading()
{
    if (Opal::Library* main = MainLibrary())
        main->Load(false);
}

void LoaderScreen::ShowProgress(float fraction)
{
    // A progress bar, or a picture whose right-hand part shows, growing to
    // the left; anything else under the name is left alone.
    OpalAnimation::DisplayObject* fill = FindChild("Progress/Fill");
    if (auto* bar = dynamic_cast<OpalAnimation::Progressbar*>(fill); bar != nullptr && fill->IsA("ProgressBar")) {
        bar->SetProgress(fraction);
    } else if (auto* picture = dynamic_cast<ImageRect*>(fill); picture != nullptr && fill->IsA("ImageRect")) {
        // The clamp keeps the source rectangle inside the picture. For a picture 400 wide, a
        // fraction of 0.25 shows the 100 columns from x = 300 on.
        const float p = std::clamp(fraction, 0.0f, 1.0f);
        const float w = static_cast<float>(picture->GetImageWidth());
        const float h = static_cast<float>(picture->GetImageHeight());
        picture->SetSourceRect(Opal::RectF(w - w * p, 0.0f, w * p, h));
    }
}

void LoaderScreen::OnLibraryProgress(Opal::Library* library, float fraction)
{
    // Other libraries can report here too, and their fractions must not move the bar.
    if (library == MainLibrary())
        ShowProgress(fraction);
}

bool LoaderScreen::OnLibraryError(Opal::Library*, const KString& message)
{
    if (Opal::OpalAppBase* app = Opal::GetApp())
        app->ShowMessageBox(message, "");
    return true;
}

bool OpenSessionWindowOnTablets(Opal::ScreenWidget* owner, std::function<void()> onClosed)
{
    if (IsDesktopLayout())
        return false;
    return OpenWindow(kSessionDialog, owner, {.onClosed = [onClosed = std::move(onClosed)](const KString&) {
                          if (onClosed)
                              onClosed();
                      }}) != nullptr;
}

void LoaderScreen::OnLibraryFinished(Opal::Library* library)
{
    ScreenWidgetStretch::OnLibraryFinished(library);
    // The base class sees each library's finish, but only the main one completes the loader. The
    // two flags keep a repeated finish call from opening a second session window or registering
    // the screens again.
    if (library != MainLibrary() || m_loaded || m_waitingForSync)
        return;
    // Touch and tablet layouts check the session first; loading completes
    // when that window has closed.
    m_waitingForSync = OpenSessionWindowOnTablets(this, [this] {
        m_waitingForSync = false;
        Complete();
    });
    // No window opened, so no close callback will come and the loader completes here.
    if (!m_waitingForSync)
        Complete();
}

// The screens are registered before m_loaded is set, because that flag lets Play and the keys
// leave for one of them.
void LoaderScreen::Complete()
{
    if (m_flow != nullptr)
        m_flow->RegisterGameScreens();
    m_loaded = true;
    KLog::print("GAME: the main library has loaded");
    // These cases leave without the player; otherwise the list plays and the loader waits for a
    // click or a key.
    if (m_reload || IsDeveloperMode() || !GetStartScreen().empty() || (m_flow != nullptr && m_flow->IsUnattendedRun()))
        LeaveAfterTransition();
    else
        (void)PlayMutatorList(this, "LoadCompleted", false, false);
}

void LoaderScreen::LeaveAfterTransition()
{
    if (!IsInTransition()) {
        Leave();
        return;
    }
    // Uses the rest of the fade-in to get the menu ready.
    if (m_flow != nullptr)
        m_flow->PrepareMainMenu();
    // Asked again on each update: true keeps it waiting while the fade-in runs, false ends it
    // after the one call to Leave.
    AddMutator(std::make_unique<MutatorUpdateLambda>([this] {
                   if (IsInTransition())
                       return true;
                   Leave();
                   return false;
               }),
               false);
}

void LoaderScreen::Leave()
{
    if (m_flow != nullptr)
        m_flow->ShowMainMenu();
}

void LoaderScreen::OnButtonClickedByName(const KString& name)
{
    // Clicks before the load has completed are dropped, not remembered.
    if (IsInTransition() || !m_loaded)
        return;
    if (KString::compareNoCase(name, "Play") == 0)
        Leave();
    else if (KString::compareNoCase(name, "Facebook") == 0)
        SocialHelper::ShowFacebookLogin(this);
}

void LoaderScreen::KeyDown(int keyCode)
{
    // Escape is the back key: on the loader it ends the game (the
    // application's back event), it does not enter it.
    if (IsInTransition() || !m_loaded || keyCode == K_VK_ESCAPE)
        return;
    // On touch and tablet layouts a key does nothing, and Play is the way on.
    if (IsDesktopLayout())
        Leave();
}
