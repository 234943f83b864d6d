/*
 * Keeps a screen as large as the game area and picks the transition widget for a change of
 * screens. One fitting routine serves InitAll, entry, exit and display-mode events, so the size is
 * worked out in a single place. Application events arrive through a small listener object that the
 * screen owns and whose event flags are switched on and off. Display-mode flags are on between
 * EnterScreen and LeaveScreen, while focus flags follow ListenForAppFocus.
 */
#include "game/screens/ScreenWidgetStretch.h"

#include "engine/system/VeltraAssert.h"
#include "game/screens/StringCompare.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/shell/UpdateFrameScope.h"

// Forwards application events to the screen that owns it. The back pointer is plain because the
// screen holds this object and destroys it first.
class ScreenWidgetStretch::AppEvents : public Opal::EventListener {
public:
    explicit AppEvents(ScreenWidgetStretch* owner) : m_owner(owner) {}
    void DisplayModeChanged() override { m_owner->DisplayModeChanged(); }
    void GotFocus() override { m_owner->OnAppGotFocus(); }
    void LostFocus() override { m_owner->OnAppLostFocus(); }

private:
    ScreenWidgetStretch* m_owner;
};

namespace {

bool IsMainScreen(const KString& name)
{
    return Opal::StringCompare(name, "Gameplay") == 0 || Opal::StringCompare(name, "MainMenu") == 0 ||
           Opal::StringCompare(name, "Town") == 0;
}

std::unique_ptr<Transitions::TransitionWidget> MakeTransition(const KString& current, const KString& other)
{
    // The choice does not depend on the order of the two names, so the screen that leaves and the
    // one that enters ask for the same transition.
    const char* name = ScreenTransitionName(current, other);
    std::unique_ptr<Transitions::TransitionWidget> widget = Transitions::CreateTransition(name);
    // A build without the named transition still covers the change.
    return widget ? std::move(widget) : Transitions::CreateTransition("Fade");
}

}  // namespace

const char* ScreenTransitionName(const KString& current, const KString& other)
{
    // "Town" to "MainMenu" gives "Plant"; "Town" to "town" gives "Fade" because case is ignored,
    // and so does "Town" to a screen outside the three.
    const bool between = IsMainScreen(current) && IsMainScreen(other) && Opal::StringCompare(current, other) != 0;
    return between ? "Plant" : "Fade";
}

ScreenWidgetStretch::ScreenWidgetStretch() : m_events(std::make_unique<AppEvents>(this))
{
    AddTypeName("ScreenWidgetStretch");
}

ScreenWidgetStretch::~ScreenWidgetStretch()
{
    // Unregisters the listener before the screen goes.
    m_events.reset();
}

void ScreenWidgetStretch::InitAll()
{
    FitToGameArea();
    ScreenWidget::InitAll();
}

std::unique_ptr<Transitions::TransitionWidget> ScreenWidgetStretch::GetEnterTransition(const KString& previousScreen)
{
    return MakeTransition(GetCurrentScreenName(), previousScreen);
}

std::unique_ptr<Transitions::TransitionWidget> ScreenWidgetStretch::GetExitTransition(const KString& nextScreen)
{
    return MakeTransition(GetCurrentScreenName(), nextScreen);
}

void ScreenWidgetStretch::FitToGameArea()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a screen is fitted on the update thread only");
    const Opal::ScreenScale& scale = Opal::GetScreenScale();
    float width = scale.gameWidth;
    float height = scale.gameHeight;
    Opal::OpalAppBase* app = Opal::GetApp();
    // One bad dimension replaces both, so width and height come from the same source.
    if ((width <= 0.0f || height <= 0.0f) && app != nullptr) {
        // No window yet (tools, tests): the design size.
        width = static_cast<float>(app->GetGameWidth());
        height = static_cast<float>(app->GetGameHeight());
    }
    // With no usable size from either source the screen keeps the size it had, but its layout
    // below still runs.
    if (width > 0.0f && height > 0.0f) {
        SetWidth(width);
        SetHeight(height);
        if (app != nullptr && app->GetWidgetManager() != nullptr) {
            app->GetWidgetManager()->AsWidget().SetWidth(width);
            app->GetWidgetManager()->AsWidget().SetHeight(height);
        }
    }
    EvaluateLayout(false);
}

void LayOutFullscreenTagged(OpalAnimation::DisplayObject& root)
{
    OpalAnimation::DisplayObjectContainer::ObjectList fullscreen;
    // The tagged objects are gathered before the first of them is laid out, so the loop walks a
    // finished list.
    root.GetChildrenByTag("fullscreen", fullscreen, true);
    for (OpalAnimation::DisplayObject* child : fullscreen)
        child->EvaluateLayout(false);
}

void ScreenWidgetStretch::DisplayModeChanged()
{
    FitToGameArea();
    LayOutFullscreenTagged(*this);
    OnStretched();
}

void ScreenWidgetStretch::EnterScreen()
{
    m_events->AddEventFlags(Opal::EventListener::kDisplayModeEvents);
    // Display-mode events do not reach a screen that is not entered, so this fit catches up with a
    // change made in the meantime.
    FitToGameArea();
    ScreenWidget::EnterScreen();
}

void ScreenWidgetStretch::LeaveScreen()
{
    m_events->RemoveEventFlags(Opal::EventListener::kDisplayModeEvents);
    FitToGameArea();
    ScreenWidget::LeaveScreen();
}

void ScreenWidgetStretch::ListenForAppFocus(bool listen)
{
    // LeaveScreen takes away the display-mode flags only; focus events stay on until this is
    // called with false.
    if (listen)
        m_events->AddEventFlags(Opal::EventListener::kFocusEvents);
    else
        m_events->RemoveEventFlags(Opal::EventListener::kFocusEvents);
}
